// The arguments the process was started with, read from the system's own record of them.
//
// Every entry, the program's path first, as the raw bytes it arrived as: no encoding check,
// empty entries kept in place.
#pragma once

#include "common/ErrorOr.h"

#include <string>
#include <vector>

namespace tourvane {

ErrorOr<std::vector<std::string>> read_process_arguments();

}
