/*
 * Works out the executable's path during static initialisation and later starts a detached copy
 * from it before ending this process. A failed lookup is kept as an error, in which case
 * relaunching only ends the process.
 */
#include "app/Relaunch.h"

#include "common/Log.h"
#include "platform/ExecutablePath.h"
#include "platform/ProcessArguments.h"
#include "platform/ProcessSpawn.h"

#include <cstdio>
#include <cstdlib>

namespace tourvane {

namespace {

ErrorOr<std::string> record_starting_executable() {
    auto arguments = read_process_arguments();
    // Unreadable or empty arguments become an empty string, so the lookup still runs and decides
    // the outcome.
    std::string first =
        !arguments.is_error() && !arguments.value().empty() ? arguments.value().front() : std::string();
    return find_executable_as_started(first);
}

// The program's one static initialiser: it runs before main() and before anything on disk can
// change.
ErrorOr<std::string> const s_starting_executable = record_starting_executable();

} // namespace

ErrorOr<std::string> const& starting_executable() {
    return s_starting_executable;
}

void relaunch(std::vector<std::string> const& arguments) {
    if (!s_starting_executable.is_error()) {
        std::vector<std::string> rest;
        // Stepping past the first element is only valid when there is one.
        if (!arguments.empty())
            rest.assign(arguments.begin() + 1, arguments.end());
        if (auto started = spawn_detached_process(s_starting_executable.value(), rest); started.is_error())
            log_line("Relaunch", "could not start the program again: " + started.error().message());
    }
    std::fflush(stdout);
    // Static destructors run here, but those of objects still on the callers' stacks do not.
    std::exit(0);
}

} // namespace tourvane
