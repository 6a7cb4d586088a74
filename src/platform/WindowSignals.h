// The toolkit's window and web-view events, reported through closures: what event delivery
// turns into the shell events (resize, move, focus, close requests, ...) and the mouse's back
// and forward buttons over a web view.
//
//     WindowSignalHandlers handlers;
//     handlers.on_resized = [](std::uint32_t width, std::uint32_t height) { ... };   // device pixels
//     handlers.hold_close = [] { return false; };    // true keeps the window open
//     connect_window_signals(window.native_window(), std::move(handlers));
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tourvane {

struct WindowSignalHandlers {
    std::function<void(std::uint32_t width, std::uint32_t height)> on_resized;
    std::function<void(std::int32_t x, std::int32_t y)> on_moved;
    // A close request (the window manager's close button, or a close command); answers whether
    // the close is held back.
    std::function<bool()> hold_close;
    std::function<void()> on_destroyed;
    std::function<void(bool focused)> on_focus_changed;
    std::function<void(double scale_factor, std::uint32_t width, std::uint32_t height)> on_scale_changed;
    std::function<void(bool dark)> on_theme_changed;
};

// `native_window` is the GtkWindow*; the handlers live until the window is destroyed.
void connect_window_signals(void* native_window, WindowSignalHandlers);

// The mouse's back and forward buttons over the web view (WebKitWebView*) fire "mousedown" and
// "mouseup" with button 3 or 4 in the page, which then goes back or forward in its history
// unless it cancels the release.
void connect_navigation_buttons(void* native_web_view);

// The navigation-button script for one press or release (exposed for tests).
struct NavigationButtonEvent {
    bool press{true};
    int button{3};
    std::uint32_t x{0};
    std::uint32_t y{0};
    int buttons{0};
    int click_count{1};
    bool ctrl{false};
    bool meta{false};
    bool shift{false};
    bool alt{false};
};
std::string navigation_button_script(NavigationButtonEvent const&);

} // namespace tourvane
