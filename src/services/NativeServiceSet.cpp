/*
 * Connects the services, the command router and the IPC bridge to the application. Registration
 * comes first and hands the services a shared record that is still incomplete;
 * add_tourvane_built_in_groups then fills it, builds the bridge and stores it with its script as
 * an IpcBridgeState. When a web view is created, the channel group looks that state up and
 * attaches the view. page_scripts_for_web_view reads the same state, so a record must be
 * registered before either happens.
 */
#include "services/NativeServiceSet.h"

#include "common/Log.h"
#include "ipc/Channels.h"
#include "ipc/IpcBridge.h"
#include "ipc/Z85.h"
#include "platform/NativeWindow.h"
#include "registry/builtin/PathGroup.h"
#include "services/credentials/CredentialsService.h"
#include "services/dialog/DialogService.h"
#include "services/fs/FsService.h"
#include "services/notification/NotificationService.h"
#include "services/opener/OpenerService.h"
#include "services/process/ProcessService.h"
#include "services/sql/SqlService.h"
#include "services/updater/UpdaterService.h"

namespace tourvane {

namespace {

// The services are registered before the application exists; they share this record, which
// add_tourvane_built_in_groups() completes.
std::shared_ptr<ServiceEnvironment> const& environment() {
    // Created on the first call and kept until the program ends, so every caller shares one
    // record.
    static auto const s_environment = std::make_shared<ServiceEnvironment>();
    return s_environment;
}

// The channel group, which is also where each new web view meets the IPC bridge.
class BridgedChannelGroup final : public ChannelGroup {
public:
    void on_web_view_created(Application& application, NativeWindow& window) override {
        // The window's label also serves as the label of its web view.
        attach_web_view_to_bridge(application, window.native_web_view(), {window.label(), window.label()});
    }
};

// A null bridge marks a start-up without IPC; attach_web_view_to_bridge tests for it.
struct IpcBridgeState {
    std::shared_ptr<IpcBridge> bridge;
    std::string ipc_script;
};

} // namespace

std::shared_ptr<ResourceTables> shared_resource_tables() {
    return environment()->resources;
}

// The services' page scripts are later collected in registry order. TRY stops at the first
// failure, and the services registered before it stay in the registry. Constructors must not rely
// on the identifier or version in the shared record, which are not set yet.
ErrorOr<void> register_tourvane_services(ServiceRegistry& registry) {
    auto const& shared = environment();
    TRY(registry.register_service(std::make_unique<ShellService>()));
    TRY(registry.register_service(std::make_unique<UpdaterService>(shared)));
    TRY(registry.register_service(std::make_unique<DialogService>(shared)));
    TRY(registry.register_service(std::make_unique<ProcessService>()));
    TRY(registry.register_service(std::make_unique<SqlService>(shared)));
    TRY(registry.register_service(std::make_unique<FsService>(shared)));
    TRY(registry.register_service(std::make_unique<OpenerService>(shared)));
    TRY(registry.register_service(std::make_unique<NotificationService>(shared)));
    TRY(registry.register_service(std::make_unique<CredentialsService>()));
    return {};
}

ErrorOr<void> add_tourvane_built_in_groups(Application& application) {
    auto& state = application.state();
    auto const& shared = environment();
    shared->set_identifier(state.configuration->identifier);
    shared->product_name = state.product_info.name;
    shared->current_version = state.product_info.version.to_string();
    // The record outlives this call, so the captured application must still exist whenever the
    // function is used. An unknown label gives null.
    shared->window_for_label = [&application](std::string const& label) -> void* {
        auto* window = application.event_loop().window(label);
        return window ? window->native_window() : nullptr;
    };

    // Z85 writes four bytes as five printable characters, none of them a quote or a backslash. The
    // router and the IPC script must get this same text, or the key sent by the page would not
    // match.
    auto key_text = TRY(z85_encode(state.invoke_key));
    // Static, so it stays valid for as long as a router may refer to it.
    static CommandGate const s_gate(compiled_capability_tables());
    // The lookup below captures this plain pointer, so the registry must outlive the router.
    auto* registry = state.registry.get();
    auto router = std::make_unique<CommandRouter>(
        key_text, s_gate,
        [registry](std::string const& name, std::function<void(CommandHandler*)> const& use) {
            // for_each_entry visits the remaining services even after a match, so this flag makes
            // the first service of that name the only one used.
            bool found = false;
            registry->for_each_entry([&](NativeService& service) {
                if (found || service.name() != name)
                    return;
                found = true;
                // A service that handles no commands is passed as null, and the lookup still
                // returns true: the name exists, but use has to check the pointer.
                use(dynamic_cast<CommandHandler*>(&service));
            });
            return found;
        });
    auto bridge = std::make_shared<IpcBridge>(std::move(router));
    bridge->register_scheme(application.web_context());
    auto ipc_script = build_ipc_script(key_text);
    // The scripts before the services' own: this program creates one window, "main".
    state.core_page_scripts = build_page_scripts({"main", "main"}, ipc_script, {});
    state.managed_states.register_state(IpcBridgeState{bridge, ipc_script});

    // Runs after set_identifier, so the group receives the folders of a record that already knows
    // the application's identifier.
    TRY(state.registry->add_and_initialise(application, std::make_unique<PathGroup>(shared->folders),
                                           *state.configuration));
    return {};
}

ErrorOr<void> add_tourvane_channel_group(Application& application) {
    auto& state = application.state();
    // Without the services' built-in groups (a start-up with other groups) there is no bridge:
    // an empty record keeps web views unattached.
    state.managed_states.register_state(IpcBridgeState{});
    TRY(state.registry->add_and_initialise(application, std::make_unique<BridgedChannelGroup>(),
                                           *state.configuration));
    return {};
}

// Builds the complete list for the given labels, with the stored IPC script, so its key is the one
// the router was given. Services without a page script are skipped.
std::vector<std::string> page_scripts_for_web_view(Application& application, PageLabels const& labels) {
    auto& state = application.state();
    std::vector<std::string> service_scripts;
    state.registry->for_each_entry([&](NativeService& service) {
        if (auto script = service.page_script())
            service_scripts.push_back(std::move(*script));
    });
    auto const& bridge = state.managed_states.look_up_state<IpcBridgeState>();
    return build_page_scripts(labels, bridge.ipc_script, service_scripts);
}

// web_view must point to a WebKitWebView, as the cast is not checked. Without a bridge the call
// does nothing.
void attach_web_view_to_bridge(Application& application, void* web_view, PageLabels const& labels) {
    auto const& bridge = application.state().managed_states.look_up_state<IpcBridgeState>();
    if (bridge.bridge)
        bridge.bridge->attach_web_view(static_cast<WebKitWebView*>(web_view),
                                       {labels.window, labels.webview});
}

} // namespace tourvane
