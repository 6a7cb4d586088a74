// The `process` service: restart (marks the application for relaunch and asks the event loop
// to end; the shell starts the program again after the exit clean-up) and exit. When the event
// loop no longer takes an exit request (it is already ending, or stuck), the service ends the
// process itself after a short grace, so that the page's answer still goes out: the exit
// clean-up runs, then the program starts again (restart) or ends with the code (exit).
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"

#include <chrono>

namespace tourvane {

// How the service reaches the application; tests give their own.
struct ProcessControl {
    std::function<ErrorOr<void>(std::int32_t code)> request_exit;
    std::function<void()> mark_for_relaunch;
    // Ends the process at once: the exit clean-up, then a relaunch or the end with `code`.
    std::function<void(std::int32_t code, bool relaunch)> end_now;
};

class ProcessService final : public NativeService, public CommandHandler {
public:
    ProcessService() = default;
    explicit ProcessService(ProcessControl control, std::chrono::milliseconds grace)
        : m_control(std::move(control)), m_grace(grace) {}

    std::string_view name() const override { return "process"; }
    ErrorOr<void> initialise(Application&, nlohmann::json const&) override;
    bool handle_command(InvokeCall const&) override;

    struct ExitArguments {
        std::int32_t code;
        static ErrorOr<ExitArguments> decode(ArgumentReader&);
    };
    void restart(InvokeCall const&, NoArguments);
    void exit(InvokeCall const&, ExitArguments);

private:
    // Asks the loop to end; when it takes no more requests, ends the process after the grace.
    void end_the_run(InvokeCall const&, std::int32_t code, bool relaunch);

    std::optional<ProcessControl> m_control;
    std::chrono::milliseconds m_grace{500};
};

} // namespace tourvane
