/*
 * Finds the path the program was started by, without resolving symbolic links. A name with a slash
 * is made absolute, a bare name is looked up in PATH, and when neither gives an executable file
 * the kernel's link to the running program is used, which does have symbolic links resolved.
 */
#include "platform/ExecutablePath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace tourvane {

namespace {

bool is_executable_file(std::filesystem::path const& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

ErrorOr<std::string> read_proc_self_exe() {
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length < 0)
        return Error::from_errno(errno);
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

ErrorOr<std::string> find_executable_as_started(std::string const& first_argument) {
    namespace fs = std::filesystem;
    if (first_argument.find('/') != std::string::npos) {
        std::error_code error;
        fs::path absolute = fs::absolute(first_argument, error);
        if (!error && is_executable_file(absolute))
            return absolute.lexically_normal().string();
    } else if (!first_argument.empty()) {
        // Started through a PATH lookup: find the same entry the shell found.
        char const* search_path = std::getenv("PATH");
        std::string_view remaining = search_path ? search_path : "";
        while (!remaining.empty()) {
            auto separator = remaining.find(':');
            // For "/usr/bin:/bin" this gives "/usr/bin" and then "/bin"; the first folder holding
            // an executable file of that name wins.
            auto folder = remaining.substr(0, separator);
            remaining =
                separator == std::string_view::npos ? std::string_view{} : remaining.substr(separator + 1);
            if (folder.empty())
                continue;
            fs::path candidate = fs::path(folder) / first_argument;
            if (is_executable_file(candidate))
                return fs::absolute(candidate).lexically_normal().string();
        }
    }
    return read_proc_self_exe();
}

} // namespace tourvane
