// The start-up sequence, in its fixed order:
//   1. the invoke key            2. the builder's defaults      3. register the native services
//   4. the application context (on its own thread)
//   5. build the application: menu source, shared state, event loop, run-time context (web
//      engine check), application record, default menu, menu installed; the built-in command
//      groups; process arguments and managed states; the channel group; initialise every entry
//   6. run the loop (never returns)
//
// A failing step of 5 is a fatal stop with "error while running tourvane application: " and the
// error's debug form. Tests can watch the steps and add their own services:
//
//     StartupOptions options;
//     options.on_step = [&](std::string_view step) { steps.emplace_back(step); };
//     auto application = build_application(options);
#pragma once

#include "app/Application.h"

#include <functional>
#include <string_view>

namespace tourvane {

struct StartupOptions {
    // Called as each step begins, with the step's name.
    std::function<void(std::string_view)> on_step;
    // Registers the native services, in registry order (see NativeServices.h).
    std::function<ErrorOr<void>(ServiceRegistry&)> register_services;
    // Adds and initialises the built-in command groups (path, event, window, ...).
    std::function<ErrorOr<void>(Application&)> add_built_in_groups;
    // Adds and initialises the IPC channel group.
    std::function<ErrorOr<void>(Application&)> add_channel_group;
};

// The options of a normal start.
StartupOptions default_startup_options();

// Steps 1 to 5; a failure of step 5 is returned, every other failure is a fatal stop.
ErrorOr<std::unique_ptr<Application>> build_application(StartupOptions const&);

// The whole sequence; ends the process from inside the run.
[[noreturn]] void run_application(StartupOptions const&,
                                  std::source_location run_position = std::source_location::current());

} // namespace tourvane
