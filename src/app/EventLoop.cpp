/*
 * Owns the open windows and carries the run from Ready to process exit. Exit requests and window
 * removals are posted as tasks, so they run on a later turn of the native loop. An accepted
 * request quits that loop, after which run() delivers Exit; terminate() takes a shorter path to
 * the same event.
 */
#include "app/EventLoop.h"

#include <cstdio>
#include <cstdlib>

namespace tourvane {

ErrorOr<std::unique_ptr<EventLoop>> EventLoop::create(std::source_location where) {
    if (!NativeLoop::is_main_thread())
        fatal_stop("the event loop must be created on the main thread", where);
    auto loop = std::unique_ptr<EventLoop>(new EventLoop);
    loop->m_native_loop = TRY(NativeLoop::create());
    return loop;
}

ErrorOr<void> EventLoop::post(std::function<void()> task) {
    return m_native_loop->post(std::move(task));
}

// Success means only that the request was queued; a hook may still prevent the exit.
ErrorOr<void> EventLoop::request_exit(std::int32_t code) {
    return post([this, code] { handle_exit_request(code); });
}

void EventLoop::add_window(std::unique_ptr<NativeWindow> window) {
    auto label = window->label();
    // Removal waits for the next turn of the loop: the window is still inside its own
    // destruction when this runs.
    window->on_destroyed = [this, label] { (void)post([this, label] { remove_window(label); }); };
    m_windows[label] = std::move(window);
}

NativeWindow* EventLoop::window(std::string const& label) const {
    auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second.get();
}

void EventLoop::deliver(RunEvent& event) {
    if (m_on_run_event)
        m_on_run_event(event);
}

void EventLoop::remove_window(std::string const& label) {
    // Erasing destroys the window before the event goes out, so hooks can no longer find it by
    // label. A second removal ends here without an event.
    if (m_windows.erase(label) == 0)
        return;
    RunEvent destroyed{RunEvent::Kind::WindowDestroyed, std::nullopt, label};
    deliver(destroyed);
    // Checked after the hooks, so a window added by one keeps the loop running. The empty code
    // marks an exit that nobody requested with a number.
    if (m_windows.empty())
        handle_exit_request(std::nullopt);
}

void EventLoop::handle_exit_request(std::optional<std::int32_t> code) {
    if (m_exit_decided)
        return;
    RunEvent event{RunEvent::Kind::ExitRequested, code};
    deliver(event);
    // The decision flag is still false here, so a later request asks the hooks again.
    if (event.exit_prevented())
        return;
    m_exit_decided = true;
    m_native_loop->quit();
}

void EventLoop::deliver_exit_event() {
    if (m_exit_delivered)
        return;
    // Set before delivery, so a hook that calls terminate() doesn't trigger a second Exit event.
    m_exit_delivered = true;
    RunEvent exit_event{RunEvent::Kind::Exit};
    deliver(exit_event);
}

void EventLoop::run(std::function<void(RunEvent&)> on_run_event) {
    m_on_run_event = std::move(on_run_event);
    m_native_loop->set_termination_handler([this] { terminate(); });
    m_native_loop->run([this] {
        RunEvent ready{RunEvent::Kind::Ready};
        deliver(ready);
    });
    deliver_exit_event();
    // The exit code is the decision's, which is always 0: a code given to request_exit() only
    // reaches the hooks.
    m_on_run_event = nullptr;
    std::fflush(stdout);
    std::exit(0);
}

void EventLoop::terminate() {
    deliver_exit_event();
    std::fflush(stdout);
    // std::exit() does not unwind the stack, so callers' local objects are not destroyed; what
    // must be released belongs in the Exit hooks.
    std::exit(0);
}

} // namespace tourvane
