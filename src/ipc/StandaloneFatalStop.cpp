// The fatal stop for the native services' stand-alone test build, which does not link the
// shell's start-up (where the real fatal report lives).
#include "common/ErrorOr.h"
#include "common/Log.h"

#include <cstdlib>

namespace tourvane {

void fatal_stop(std::string const& message, std::source_location where) {
    log_line("Fatal", message + " at " + where.file_name() + ":" + std::to_string(where.line()));
    std::abort();
}

} // namespace tourvane
