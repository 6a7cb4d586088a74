// The `process` service: restart (marks the application for relaunch and asks the event loop
// to end; the shell starts the program again after the exit clean-up) and exit.
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"

namespace tourvane {

class ProcessService final : public NativeService, public CommandHandler {
public:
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
    Application* m_application{nullptr};
};

} // namespace tourvane
