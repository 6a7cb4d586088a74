#include "common/Log.h"

#include <cstdio>
#include <string>

namespace tourvane {

void log_line(std::string_view component, std::string_view message) {
    // Built first and written with one call so that lines of different threads never interleave.
    std::string line;
    line.reserve(component.size() + message.size() + 4);
    line += '[';
    line += component;
    line += "] ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace tourvane
