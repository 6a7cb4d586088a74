// The built-in `app` group: the application's name, version, identifier and the shell's
// version. Commands with no counterpart on this desktop (dock, app hiding, data stores, the
// run-event listeners) are declined and answered "Command <name> not found".
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"

namespace tourvane {

class AppGroup final : public NativeService, public CommandHandler {
public:
    struct Facts {
        std::string name;
        std::string version;
        std::string identifier;
    };
    explicit AppGroup(Facts facts) : m_facts(std::move(facts)) {}

    std::string_view name() const override { return "app"; }
    ErrorOr<void> initialise(Application&, nlohmann::json const&) override { return {}; }
    bool handle_command(InvokeCall const&) override;

    void version(InvokeCall const&, NoArguments);
    void product_name(InvokeCall const&, NoArguments);
    void shell_version(InvokeCall const&, NoArguments);
    void identifier(InvokeCall const&, NoArguments);
    void bundle_type(InvokeCall const&, NoArguments);

private:
    Facts m_facts;
};

} // namespace tourvane
