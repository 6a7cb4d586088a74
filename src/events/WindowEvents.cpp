/*
 * Ties one window's life to the event hub. The page is registered first, then a set of callbacks
 * that turn toolkit signals into named shell events is handed to the window layer, and last the
 * creation events go out. Close requests differ from the rest in that their callback also returns
 * a decision.
 */
#include "events/WindowEvents.h"

#include "common/Log.h"
#include "events/ShellEvents.h"
#include "ipc/IpcBridge.h"
#include "platform/NativeWindow.h"
#include "platform/WindowSignals.h"

namespace tourvane {

bool handle_close_request(EventHub& hub, std::string const& window_label) {
    auto name = shell_event_name(ShellEvent::CloseRequested);
    // The decision is taken before the emission, so a listener change made in answer to the event
    // cannot alter it.
    bool hold = hub.listeners().has_window_listener(window_label, name);
    hub.emit_to_window(window_label, name, "null");
    return hold;
}

void attach_window_events(std::shared_ptr<EventHub> const& hub, NativeWindow& window) {
    auto label = window.label();
    // In this program every web view is its window's content and carries the window's label.
    hub->add_page(
        {label, label, true, script_runner_for(static_cast<WebKitWebView*>(window.native_web_view()))});

    // Each callback holds its own copy of the label and a share of the hub, so the hub lives as
    // long as the callbacks and none of them refers to `window`.
    WindowSignalHandlers handlers;
    handlers.on_resized = [hub, label](std::uint32_t width, std::uint32_t height) {
        hub->emit_to_window(label, shell_event_name(ShellEvent::Resized), resize_payload(width, height));
    };
    handlers.on_moved = [hub, label](std::int32_t x, std::int32_t y) {
        hub->emit_to_window(label, shell_event_name(ShellEvent::Moved), move_payload(x, y));
    };
    handlers.hold_close = [hub, label] {
        bool hold = handle_close_request(*hub, label);
        if (hold)
            log_line("Window", "close of " + label + " held back by a page");
        return hold;
    };
    handlers.on_destroyed = [hub, label] {
        // The order matters: the page must still be registered when this last event is emitted,
        // and is dropped only afterwards.
        hub->emit_to_window(label, shell_event_name(ShellEvent::Destroyed), "null");
        hub->remove_page(label);
    };
    handlers.on_focus_changed = [hub, label](bool focused) {
        hub->emit_to_window(label, shell_event_name(focused ? ShellEvent::Focus : ShellEvent::Blur), "null");
    };
    handlers.on_scale_changed = [hub, label](double scale, std::uint32_t width, std::uint32_t height) {
        hub->emit_to_window(label, shell_event_name(ShellEvent::ScaleFactorChanged),
                            scale_change_payload(scale, width, height));
    };
    handlers.on_theme_changed = [hub, label](bool dark) {
        hub->emit_to_window(label, shell_event_name(ShellEvent::ThemeChanged), theme_payload(dark));
    };
    // The handlers are moved away here, so each one has to be set before this call.
    connect_window_signals(window.native_window(), std::move(handlers));

    // No page exists yet, so these reach no listener; they are emitted all the same.
    hub->emit_to_all(shell_event_name(ShellEvent::WindowCreated), label_payload(label));
    hub->emit_to_all(shell_event_name(ShellEvent::WebviewCreated), label_payload(label));
}

} // namespace tourvane
