// Queries and changes of a window and its web view, for the window and webview command groups.
// Every function takes the toolkit objects (GtkWindow*, WebKitWebView*) and must run on the
// main thread. Sizes and positions are in device pixels.
//
//     window_control::set_maximized(window.native_window(), !window_control::is_maximized(...));
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tourvane::window_control {

struct Size {
    std::uint32_t width{0};
    std::uint32_t height{0};
};
struct Position {
    std::int32_t x{0};
    std::int32_t y{0};
};

enum class Flag {
    Maximized,
    Minimized,
    Fullscreen,
    Focused,
    Visible,
    Resizable,
    Decorated,
    Closable,
    Enabled,
    AlwaysOnTop,
};

std::string title(void* window);
void set_title(void* window, std::string const&);
bool flag(void* window, Flag);
double scale_factor(void* window);
Size inner_size(void* window);
Size outer_size(void* window);
Position inner_position(void* window);
Position outer_position(void* window);
bool dark_theme(void* window);

void set_maximized(void* window, bool);
void set_minimized(void* window, bool);
void set_visible(void* window, bool);
void focus(void* window);
void center(void* window);
// Asks the window to close as its close button would (a close request that may be held back).
void request_close(void* window);
// Destroys the window once the main loop is idle again (the caller's answer goes out first).
void destroy(void* window);
// In logical points.
void set_size(void* window, double width, double height);
// Moves the window with the pointer while the primary button is held.
void start_move_drag(void* window);

// Web views.
void print(void* web_view, void* parent_window);
// Shows the web inspector when it is hidden and hides it when shown; answers whether it is shown.
bool toggle_inspector(void* web_view);
Size web_view_size(void* web_view);
Position web_view_position(void* web_view);
void set_zoom(void* web_view, double factor);
void clear_browsing_data(void* web_view);

} // namespace tourvane::window_control
