/*
 * Registers the native services and fills the application's registry with the built-in command
 * groups; service registration and the channel group are passed straight on to other functions.
 * The groups that handle events, resources and images share one event hub and one set of resource
 * tables, kept in a managed state. The application's state must already hold its registry and
 * configuration when the groups are added, since both are dereferenced.
 */
#include "main/NativeServices.h"

#include "events/EventHub.h"
#include "events/WindowEvents.h"
#include "registry/builtin/AppGroup.h"
#include "registry/builtin/EventGroup.h"
#include "registry/builtin/ImageGroup.h"
#include "registry/builtin/MenuGroup.h"
#include "registry/builtin/ResourcesGroup.h"
#include "registry/builtin/WebviewGroup.h"
#include "registry/builtin/WindowGroup.h"
#include "services/NativeServiceSet.h"

namespace tourvane {

namespace {

// What the built-in groups share for the life of the application: the listener registry with
// the pages that receive events, and the resource tables.
struct BuiltInGroupState {
    std::shared_ptr<EventHub> events = std::make_shared<EventHub>();
    std::shared_ptr<ResourceTables> resources = shared_resource_tables();
};

} // namespace

ErrorOr<void> register_native_services(ServiceRegistry& registry) {
    return register_tourvane_services(registry);
}

ErrorOr<void> add_built_in_groups(Application& application) {
    // The IPC bridge and the path group.
    TRY(add_tourvane_built_in_groups(application));

    auto& state = application.state();
    state.managed_states.register_state(BuiltInGroupState{});
    // Read back from the managed states, so the groups below work with the hub and tables
    // registered there.
    auto& shared = state.managed_states.look_up_state<BuiltInGroupState>();
    state.resources = shared.resources;
    auto& registry = *state.registry;
    auto const& configuration = *state.configuration;

    auto event_group = std::make_unique<EventGroup>(shared.events);
    // The callback holds its own shared pointer to the hub, so the hub lives at least as long as
    // the callback. It has to be set before event_group is moved into the registry.
    event_group->on_window_created = [hub = shared.events](Application&, NativeWindow& window) {
        attach_window_events(hub, window);
    };
    // TRY leaves at the first error, so the groups after a failing one are not added.
    TRY(registry.add_and_initialise(application, std::move(event_group), configuration));
    TRY(registry.add_and_initialise(application, std::make_unique<WindowGroup>(), configuration));
    TRY(registry.add_and_initialise(application, std::make_unique<WebviewGroup>(), configuration));
    TRY(registry.add_and_initialise(
        application,
        std::make_unique<AppGroup>(AppGroup::Facts{
            state.product_info.name, state.product_info.version.to_string(), configuration.identifier}),
        configuration));
    TRY(registry.add_and_initialise(application, std::make_unique<ResourcesGroup>(shared.resources),
                                    configuration));
    TRY(registry.add_and_initialise(application, std::make_unique<ImageGroup>(shared.resources),
                                    configuration));
    TRY(registry.add_and_initialise(application, std::make_unique<MenuGroup>(), configuration));
    return {};
}

ErrorOr<void> add_channel_group(Application& application) {
    return add_tourvane_channel_group(application);
}

} // namespace tourvane
