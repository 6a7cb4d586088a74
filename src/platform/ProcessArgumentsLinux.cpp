#include "platform/ProcessArguments.h"

#include <cerrno>
#include <fstream>
#include <iterator>

namespace tourvane {

ErrorOr<std::vector<std::string>> read_process_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    if (!file)
        return Error::from_errno(errno ? errno : ENOENT);
    std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Each argument ends with a NUL byte; an empty argument is a lone NUL.
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\0', start);
        if (end == std::string::npos)
            end = contents.size();
        arguments.emplace_back(contents, start, end - start);
        start = end + 1;
    }
    return arguments;
}

} // namespace tourvane
