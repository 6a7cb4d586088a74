/*
 * Drives the program from the event loop's run events. At Ready it builds the configured windows,
 * wiring each one's menu, page scripts and load reports before its page starts loading; run events
 * then go on to the registered services. Menu choices come back through a per-window callback and
 * become window operations or the end of the run. The scheme and automation setup must come before
 * run(), because the windows depend on both as soon as they are created.
 */
#include "app/Application.h"

#include "app/AppSchemeHandler.h"
#include "app/MenuBar.h"
#include "app/Relaunch.h"
#include "common/Log.h"
#include "platform/AboutPanel.h"

namespace tourvane {

Application::Application(std::shared_ptr<ApplicationState> state, std::unique_ptr<EventLoop> event_loop,
                         std::unique_ptr<WebContext> web_context)
    : m_state(std::move(state)), m_event_loop(std::move(event_loop)), m_web_context(std::move(web_context)) {
}

// The handler captures the shared pointer instead of `this`, so the state lives at least as long
// as the handler. The front end files must be set before the first request, since they are
// dereferenced unchecked.
void Application::register_application_scheme() {
    auto state = m_state;
    m_web_context->register_scheme(s_application_scheme, [state](SchemeRequest request) {
        request.respond(answer_application_request(*state->front_end_files, request.uri()));
    });
}

// Affects only windows created afterwards, because the flag is read while their options are
// filled. The callback looks up "main" on each call, so it may be registered before that window
// exists and yields null until then.
void Application::allow_automation() {
    m_automation = true;
    m_web_context->allow_automation({m_state->product_info.name, m_state->product_info.version.to_string(),
                                     [this] { return m_event_loop->window("main"); }});
}

void Application::exit_clean_up() {
    // Releases what pages still hold by resource id: files opened through the file service, update
    // checks and downloaded packages (their files go with them).
    if (m_state->resources)
        m_state->resources->clear_all();
}

ErrorOr<void> Application::create_configured_windows() {
    // A copy, so the services' scripts don't pile up in the shared core list.
    std::vector<std::string> page_scripts = m_state->core_page_scripts;
    m_state->registry->for_each_entry([&](NativeService& service) {
        if (auto script = service.page_script())
            page_scripts.push_back(std::move(*script));
    });
    Menu const* menu = nullptr;
    {
        // Lock order is current_lock, then stash_lock; code that holds both must keep it to avoid
        // a deadlock. The current identity must be a key of the stash, or at() throws. With no
        // current menu, the windows get a null menu.
        std::lock_guard guard(m_state->menus.current_lock);
        std::lock_guard stash_guard(m_state->menus.stash_lock);
        if (m_state->menus.current_application_menu)
            menu = &m_state->menus.stash.at(*m_state->menus.current_application_menu);
    }
    for (auto const& description : m_state->configuration->windows) {
        if (!description.create)
            continue;
        NativeWindowOptions options;
        options.description = description;
        options.icon = m_state->window_icon;
        options.menu = menu;
        options.page_scripts = page_scripts;
        options.automation =
            m_automation ? AutomationControl::ControlledByAutomation : AutomationControl::Off;
        auto label = description.label;
        // Captures the label and not the window, so an action for a window already removed from
        // the loop is dropped.
        options.on_menu_action = [this, label](StandardAction action) {
            if (auto* window = m_event_loop->window(label))
                perform_menu_action(*window, action);
        };
        // The first failure returns from the whole method; windows made so far stay in the loop,
        // and on_run_event() turns the error into a fatal stop.
        auto window = TRY(NativeWindow::create(*m_web_context, std::move(options)));
        window->on_page_loaded = [this, label](std::string const& address) {
            log_line("Window", label + " loaded " + address);
            if (on_page_loaded)
                on_page_loaded(label, address);
        };
        // Taken before the move: moving the unique_ptr leaves the window at the same address, so
        // the reference stays good while the loop owns it.
        auto& created = *window;
        m_event_loop->add_window(std::move(window));
        log_line("Window", "created " + label);
        // Services hear of the window once it can be found by label in the loop, and before its
        // page starts to load.
        m_state->registry->for_each_entry(
            [&](NativeService& service) { service.on_web_view_created(*this, created); });
        created.load(application_address(description.url));
    }
    m_state->front_end_files->prepare();
    return {};
}

void Application::perform_menu_action(NativeWindow& window, StandardAction action) {
    switch (action) {
    case StandardAction::About:
        show_about_panel(&window, about_metadata_for(m_state->product_info, *m_state->configuration));
        break;
    case StandardAction::Quit:
        // terminate() does not return, so control does not run on into CloseWindow.
        m_event_loop->terminate();
    case StandardAction::CloseWindow:
        window.request_close();
        break;
    // Hide has no operation of its own here and minimizes the window.
    case StandardAction::Hide:
    case StandardAction::Minimize:
        window.minimize();
        break;
    case StandardAction::Zoom:
        window.toggle_maximized();
        break;
    case StandardAction::ToggleFullScreen:
        window.toggle_fullscreen();
        break;
    case StandardAction::Undo:
    case StandardAction::Redo:
    case StandardAction::Cut:
    case StandardAction::Copy:
    case StandardAction::Paste:
    case StandardAction::SelectAll:
        window.perform_editing_action(action);
        break;
    case StandardAction::Services:
    case StandardAction::HideOthers:
    case StandardAction::ShowAll:
    case StandardAction::BringAllToFront:
        break;
    }
}

void Application::on_run_event(RunEvent& event) {
    // Windows are created before the services receive Ready, so their Ready hooks can already look
    // them up.
    if (event.kind == RunEvent::Kind::Ready) {
        m_setup_done = true;
        if (auto created = create_configured_windows(); created.is_error())
            fatal_stop("Failed to setup app: " + created.error().message(), std::source_location::current());
    }
    m_state->registry->deliver_run_event(*this, event);
    if (event.kind == RunEvent::Kind::Exit) {
        exit_clean_up();
        if (m_state->relaunch_requested.load(std::memory_order_relaxed))
            relaunch(m_state->managed_states.look_up_state<ProcessEnvironment>().arguments);
    }
}

void Application::run() {
    m_event_loop->run([this](RunEvent& event) { on_run_event(event); });
}

} // namespace tourvane
