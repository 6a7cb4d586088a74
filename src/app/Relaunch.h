// Starting the program again: the executable as it was started, with the same arguments less
// the program's path; then this process ends with status 0.
#pragma once

#include "common/ErrorOr.h"

#include <string>
#include <vector>

namespace tourvane {

// Recorded before main() runs, so an update that replaces files later does not change it.
ErrorOr<std::string> const& starting_executable();

// `arguments` are the process arguments, the program's path first. A failure to start the new
// process is ignored: this process still ends with status 0.
[[noreturn]] void relaunch(std::vector<std::string> const& arguments);

} // namespace tourvane
