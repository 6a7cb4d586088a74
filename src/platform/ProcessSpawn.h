// Starting another program without waiting for it; it inherits the environment, the working
// folder and the standard descriptors.
#pragma once

#include "common/ErrorOr.h"

#include <string>
#include <vector>

namespace tourvane {

// `arguments` are the new process's arguments after its own path, passed byte for byte.
ErrorOr<void> spawn_detached_process(std::string const& executable,
                                     std::vector<std::string> const& arguments);

} // namespace tourvane
