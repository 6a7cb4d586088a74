/*
 * Builds a null-terminated argument list that borrows the caller's strings, with the path first,
 * and starts the program through posix_spawn.
 */
#include "platform/ProcessSpawn.h"

#include <spawn.h>

extern char** environ;

namespace tourvane {

ErrorOr<void> spawn_detached_process(std::string const& executable,
                                     std::vector<std::string> const& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    int result = posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0)
        return Error::from_errno(result);
    return {};
}

} // namespace tourvane
