// The built-in `resources` group: `close {rid}` closes a handle a command gave to a page. It
// also empties the resource tables at exit and a window's tables when the window is destroyed.
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"
#include "registry/builtin/ResourceTable.h"

namespace tourvane {

class ResourcesGroup final : public NativeService, public CommandHandler {
public:
    explicit ResourcesGroup(std::shared_ptr<ResourceTables> tables) : m_tables(std::move(tables)) {}

    std::string_view name() const override { return "resources"; }
    bool handle_command(InvokeCall const&) override;
    void on_run_event(Application&, RunEvent& event) override { handle_run_event(event); }
    // Exit empties every table; a destroyed window's tables (and its web view's) are emptied.
    void handle_run_event(RunEvent const&);

    struct CloseArguments {
        std::uint32_t rid;
        static ErrorOr<CloseArguments> decode(ArgumentReader&);
    };
    void close(InvokeCall const&, CloseArguments);

private:
    std::shared_ptr<ResourceTables> m_tables;
};

} // namespace tourvane
