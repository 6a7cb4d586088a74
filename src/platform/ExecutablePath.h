// Where the running program's executable is, as it was started.
//
// Recorded once, before main(), so that an update replacing files on disk later does not
// change what a restart starts. The path is absolute but symbolic links are kept as they were
// (a restart should start what the user started, e.g. a launcher symlink).
#pragma once

#include "common/ErrorOr.h"

#include <string>

namespace tourvane {

ErrorOr<std::string> find_executable_as_started(std::string const& first_argument);

}
