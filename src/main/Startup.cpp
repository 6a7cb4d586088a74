/*
 * Builds the application in named steps and then runs its loop. The parts made early are moved
 * into one shared ApplicationState, which the groups and services then read, so a step may rely on
 * what earlier steps stored there. The callbacks in StartupOptions supply the services and groups.
 * An error returned by the later steps reaches run_application, which turns it into a fatal stop.
 */
#include "main/Startup.h"

#include "app/MenuBar.h"
#include "common/Log.h"
#include "context/ContextThread.h"
#include "main/FatalReport.h"
#include "main/NativeServices.h"
#include "platform/ProcessArguments.h"
#include "platform/RandomBytes.h"
#include "platform/WebEngineVersion.h"

#include <glib.h>

namespace tourvane {

namespace {

// Calling an empty std::function would throw, so a start without a watcher skips the call.
void step(StartupOptions const& options, std::string_view name) {
    if (options.on_step)
        options.on_step(name);
}

// Entry 0 is the program itself and is not looked at. The match is exact: "--automation=1" does
// not count.
bool automation_requested(std::vector<std::string> const& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--automation")
            return true;
    }
    return false;
}

} // namespace

StartupOptions default_startup_options() {
    StartupOptions options;
    options.register_services = register_native_services;
    options.add_built_in_groups = add_built_in_groups;
    options.add_channel_group = add_channel_group;
    return options;
}

ErrorOr<std::unique_ptr<Application>> build_application(StartupOptions const& options) {
    step(options, "invoke key");
    InvokeKey invoke_key{};
    MUST(fill_with_system_random(invoke_key));

    step(options, "builder defaults");

    step(options, "register services");
    auto registry = std::make_unique<ServiceRegistry>();
    if (options.register_services) {
        // This failure stops the process here, with its own "valid plugin: " text, instead of
        // going back to run_application.
        if (auto registered = options.register_services(*registry); registered.is_error())
            fatal_stop("valid plugin: " + registered.error().debug_text(), std::source_location::current());
    }

    step(options, "application context");
    ApplicationContext context = create_application_context();

    step(options, "menu source");
    // Picks the function without calling it; the call comes once the product info, the
    // configuration and the application name are set.
    auto menu_source = build_default_menu;

    step(options, "shared state");
    auto state = std::make_shared<ApplicationState>();
    state->configuration = std::move(context.configuration);
    state->product_info = std::move(context.product_info);
    state->application_icon = context.application_icon;
    state->window_icon = context.window_icon;
    state->capability_tables = std::move(context.capability_tables);
    state->front_end_files = std::move(context.front_end_files);
    state->service_global_scripts =
        std::make_shared<std::optional<std::string> const>(std::move(context.service_global_scripts));
    state->registry = std::move(registry);
    state->invoke_key = invoke_key;

    step(options, "event loop");
    // The desktop's name for the running program, used by the menu's "About", "Hide", "Quit".
    g_set_application_name(state->product_info.name.c_str());
    // Creating the loop off the main thread is a fatal stop, so build_application has to run on
    // the main thread.
    auto event_loop = TRY(EventLoop::create());

    step(options, "run-time context");
    // A failed lookup does not end the start; it is recorded in the application as no web view
    // being available.
    bool web_view_available = !look_up_web_engine_version().is_error();
    auto web_context = TRY(WebContext::create({state->configuration->identifier}));

    step(options, "application record");
    auto application = std::make_unique<Application>(state, std::move(event_loop), std::move(web_context));
    application->set_web_view_available(web_view_available);
    // The private scheme must exist before the first page loads.
    application->register_application_scheme();

    step(options, "default menu");
    char const* running_name = g_get_application_name();
    Menu menu =
        TRY(menu_source(state->product_info, *state->configuration, running_name ? running_name : ""));

    step(options, "install menu");
    {
        // The menu enters the stash before its identity becomes current, so whoever reads the
        // current identity can already find the menu. The two locks are taken one after the other,
        // not nested.
        std::lock_guard guard(state->menus.stash_lock);
        state->menus.stash.insert_or_assign(menu.identity, menu);
    }
    {
        std::lock_guard guard(state->menus.current_lock);
        state->menus.current_application_menu = menu.identity;
    }

    step(options, "built-in groups");
    // ProcessEnvironment is registered in the next step, so a group cannot look it up while it is
    // initialised here.
    if (options.add_built_in_groups)
        TRY(options.add_built_in_groups(*application));

    step(options, "managed states");
    ProcessEnvironment environment{TRY(read_process_arguments())};
    // Has to be read before the environment is moved into the managed states.
    bool automation = automation_requested(environment.arguments);
    state->managed_states.register_state(std::move(environment));
    state->managed_states.register_state(AccessScopes{});
    state->managed_states.register_state(ChannelDataStore{});

    step(options, "channel group");
    if (options.add_channel_group)
        TRY(options.add_channel_group(*application));

    step(options, "initialise all");
    TRY(state->registry->initialise_all(*application, *state->configuration));

    // Only for WebDriver-driven tests; a normal start never allows remote control.
    if (automation)
        application->allow_automation();
    return application;
}

void run_application(StartupOptions const& options, std::source_location run_position) {
    auto application = build_application(options);
    if (application.is_error())
        fatal_stop("error while running tourvane application: " + application.error().debug_text(),
                   run_position);
    step(options, "run");
    application.value()->run();
}

} // namespace tourvane
