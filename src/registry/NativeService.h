// One entry of the service registry: a native service (sql, fs, ...) or a built-in command
// group (path, event, ...). Each has a unique name, used in command names
// ("plugin:" + name + "|" + command), and optional parts with neutral defaults:
//
//     class ExampleService final : public NativeService {
//     public:
//         std::string_view name() const override { return "example"; }
//         ErrorOr<void> initialise(Application&, nlohmann::json const& section) override;
//         void on_run_event(Application&, RunEvent&) override;   // e.g. close files at Exit
//     };
//
// Command handling is added by the IPC bridge; page scripts are injected into the main frame
// of every page in registry order.
#pragma once

#include "common/ErrorOr.h"
#include "registry/RunEvent.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tourvane {

class Application;
class NativeWindow;

class NativeService {
public:
    virtual ~NativeService() = default;

    virtual std::string_view name() const = 0;

    // The start-up step: reads the service's configuration section (JSON null when it has
    // none) and sets up what the service keeps for the life of the application.
    virtual ErrorOr<void> initialise(Application&, nlohmann::json const& /*section*/) { return {}; }

    // A script run in the main frame of every page before the page's own scripts.
    virtual std::optional<std::string> page_script() const { return std::nullopt; }

    // A window and its web view were created, before the web view loads its first page: the
    // place to attach message handlers to the web view (NativeWindow::native_web_view()).
    virtual void on_web_view_created(Application&, NativeWindow&) {}

    // Run events (Ready, ExitRequested, Exit, ...), on the main thread, in registry order.
    virtual void on_run_event(Application&, RunEvent&) {}
};

} // namespace tourvane
