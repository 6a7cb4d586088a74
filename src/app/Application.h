// The running application: its shared state, the event loop with its windows, and the web
// engine's context with the private schemes. It answers the run events: windows are created
// at Ready; at Exit the services' hooks run, then the clean-up, then a requested relaunch.
//
// Services reach the main thread through event_loop().post() and end the run with
// request_exit(); the IPC bridge registers its scheme on web_context() before the loop runs.
#pragma once

#include "app/ApplicationState.h"
#include "app/EventLoop.h"
#include "platform/WebContext.h"

#include <functional>
#include <memory>

namespace tourvane {

class Application {
public:
    Application(std::shared_ptr<ApplicationState>, std::unique_ptr<EventLoop>, std::unique_ptr<WebContext>);

    ApplicationState& state() { return *m_state; }
    std::shared_ptr<ApplicationState> shared_state() { return m_state; }
    EventLoop& event_loop() { return *m_event_loop; }
    WebContext& web_context() { return *m_web_context; }
    bool web_view_available() const { return m_web_view_available; }
    void set_web_view_available(bool available) { m_web_view_available = available; }
    bool setup_done() const { return m_setup_done; }

    // Registers the private application scheme that serves the embedded front end.
    void register_application_scheme();
    // Lets WebDriver drive the main window (tests only).
    void allow_automation();

    ErrorOr<void> request_exit(std::int32_t code) { return m_event_loop->request_exit(code); }
    // Empties the resource tables of the application, its windows and web views.
    void exit_clean_up();

    // Called for every run event, on the main thread.
    void on_run_event(RunEvent&);

    [[noreturn]] void run();

    // Every window's page is reported here when it finished loading (used by tests).
    std::function<void(std::string const& label, std::string const& address)> on_page_loaded;

private:
    ErrorOr<void> create_configured_windows();
    void perform_menu_action(NativeWindow&, StandardAction);

    std::shared_ptr<ApplicationState> m_state;
    std::unique_ptr<EventLoop> m_event_loop;
    std::unique_ptr<WebContext> m_web_context;
    bool m_web_view_available{false};
    bool m_setup_done{false};
    bool m_automation{false};
};

} // namespace tourvane
