/*
 * Ends or restarts the application when a page asks. Both commands meet in end_the_run, which asks
 * the event loop to exit and falls back on ending the process from a background task. The
 * application is reached only through the three functions of ProcessControl, set in the
 * constructor or by initialise, which must come before any command.
 */
#include "services/process/ProcessService.h"

#include "app/Application.h"
#include "app/Relaunch.h"
#include "common/Log.h"
#include "services/common/Tasks.h"

#include <cstdio>
#include <limits>
#include <thread>
#include <unistd.h>

namespace tourvane {

static CommandTable<ProcessService> const s_process_commands{
    command("restart", &ProcessService::restart),
    command("exit", &ProcessService::exit),
};

ErrorOr<void> ProcessService::initialise(Application& application, nlohmann::json const&) {
    // A control given to the constructor is kept, so initialise does not replace the one a test
    // supplies.
    if (m_control)
        return {};
    m_control = ProcessControl{
        [&application](std::int32_t code) { return application.request_exit(code); },
        [&application] { application.state().relaunch_requested = true; },
        [&application](std::int32_t code, bool again) {
            application.exit_clean_up();
            if (again)
                relaunch(application.state().managed_states.look_up_state<ProcessEnvironment>().arguments);
            // _exit skips the flushing of stdio buffers, exit handlers and static destructors, so
            // buffered output has to be written first.
            std::fflush(nullptr);
            _exit(code);
        }};
    return {};
}

bool ProcessService::handle_command(InvokeCall const& call) {
    return s_process_commands.dispatch(*this, call);
}

ErrorOr<ProcessService::ExitArguments> ProcessService::ExitArguments::decode(ArgumentReader& reader) {
    auto code = TRY(reader.optional_integer("code")).value_or(0);
    // Checked before the narrowing below: 2147483648 is refused instead of wrapping to a negative
    // code. A missing code has become 0 by now.
    if (code < std::numeric_limits<std::int32_t>::min() || code > std::numeric_limits<std::int32_t>::max())
        return reader.invalid("code", "expected a 32-bit integer");
    return ExitArguments{std::int32_t(code)};
}

void ProcessService::end_the_run(InvokeCall const& call, std::int32_t code, bool relaunch) {
    if (!m_control)
        return call.reject("the process service is not initialised");
    // Marked before the request, because the loop may begin to end as soon as it has accepted it.
    if (relaunch)
        m_control->mark_for_relaunch();
    auto requested = m_control->request_exit(code);
    call.resolve(nullptr);
    if (!requested.is_error())
        return;
    log_line("Process", "the event loop takes no more requests (" + requested.error().message() +
                            "): ending the process directly");
    // Captures copies and not the service itself, so the task does not depend on the service still
    // existing after the grace.
    run_in_background([end_now = m_control->end_now, grace = m_grace, code, relaunch] {
        // The grace lets the answer reach the page first.
        std::this_thread::sleep_for(grace);
        end_now(code, relaunch);
    });
}

void ProcessService::restart(InvokeCall const& call, NoArguments) {
    end_the_run(call, std::numeric_limits<std::int32_t>::max(), true);
}

void ProcessService::exit(InvokeCall const& call, ExitArguments arguments) {
    end_the_run(call, arguments.code, false);
}

} // namespace tourvane
