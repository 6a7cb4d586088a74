/*
 * Reads and changes a GTK window or WebKit web view through functions that keep no state and work
 * on the widget passed in. GTK counts in logical points, so the size and position queries multiply
 * by the widget's integer scale factor: 800 by 600 points at scale 2 reads as 1600 by 1200. The
 * functions that resize or move a window work in points and do not scale. Queries that need the
 * realized GdkWindow fall back to a default while there is none.
 */
#include "platform/WindowControl.h"
#include "common/GuardedCallbacks.h"

#include <cmath>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tourvane::window_control {

namespace {

GtkWindow* as_window(void* window) {
    return GTK_WINDOW(window);
}

int scale_of(void* widget) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(widget));
}

// Clamped before the cast, because a negative int would wrap to a huge unsigned value: -1 would
// become 4294967295.
Size scaled_size(int width, int height, int scale) {
    return {static_cast<std::uint32_t>(std::max(0, width * scale)),
            static_cast<std::uint32_t>(std::max(0, height * scale))};
}

// The GdkWindow exists only once the widget is realized; until then the empty state makes the
// minimized, fullscreen and always-on-top flags read false.
GdkWindowState window_state(void* window) {
    auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk_window ? gdk_window_get_state(gdk_window) : static_cast<GdkWindowState>(0);
}

} // namespace

std::string title(void* window) {
    char const* text = gtk_window_get_title(as_window(window));
    return text ? text : "";
}

void set_title(void* window, std::string const& text) {
    gtk_window_set_title(as_window(window), text.c_str());
}

bool flag(void* window, Flag which) {
    switch (which) {
    case Flag::Maximized:
        return gtk_window_is_maximized(as_window(window));
    case Flag::Minimized:
        return window_state(window) & GDK_WINDOW_STATE_ICONIFIED;
    case Flag::Fullscreen:
        return window_state(window) & GDK_WINDOW_STATE_FULLSCREEN;
    case Flag::Focused:
        return gtk_window_is_active(as_window(window));
    case Flag::Visible:
        return gtk_widget_get_visible(GTK_WIDGET(window));
    case Flag::Resizable:
        return gtk_window_get_resizable(as_window(window));
    case Flag::Decorated:
        return gtk_window_get_decorated(as_window(window));
    case Flag::Closable:
        return gtk_window_get_deletable(as_window(window));
    case Flag::Enabled:
        return gtk_widget_get_sensitive(GTK_WIDGET(window));
    case Flag::AlwaysOnTop:
        return window_state(window) & GDK_WINDOW_STATE_ABOVE;
    }
    return false;
}

double scale_factor(void* window) {
    return scale_of(window);
}

Size inner_size(void* window) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(as_window(window), &width, &height);
    return scaled_size(width, height, scale_of(window));
}

// The frame extents include the window manager's decorations. Without a GdkWindow there is no
// frame to measure, so the inner size stands in.
Size outer_size(void* window) {
    if (auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window))) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk_window, &frame);
        return scaled_size(frame.width, frame.height, scale_of(window));
    }
    return inner_size(window);
}

Position inner_position(void* window) {
    int x = 0;
    int y = 0;
    if (auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window)))
        gdk_window_get_origin(gdk_window, &x, &y);
    int scale = scale_of(window);
    return {x * scale, y * scale};
}

Position outer_position(void* window) {
    int x = 0;
    int y = 0;
    gtk_window_get_position(as_window(window), &x, &y);
    int scale = scale_of(window);
    return {x * scale, y * scale};
}

// The setting belongs to the whole application, so the window is ignored; without default
// settings, as when there is no display, the answer is false.
bool dark_theme(void*) {
    auto* settings = gtk_settings_get_default();
    if (!settings)
        return false;
    gboolean prefer_dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
    return prefer_dark;
}

void set_maximized(void* window, bool maximized) {
    maximized ? gtk_window_maximize(as_window(window)) : gtk_window_unmaximize(as_window(window));
}

void set_minimized(void* window, bool minimized) {
    minimized ? gtk_window_iconify(as_window(window)) : gtk_window_deiconify(as_window(window));
}

void set_visible(void* window, bool visible) {
    visible ? gtk_widget_show(GTK_WIDGET(window)) : gtk_widget_hide(GTK_WIDGET(window));
}

// Presenting also shows a hidden window and restores a minimized one.
void focus(void* window) {
    gtk_window_present(as_window(window));
}

void center(void* window) {
    auto* widget = GTK_WIDGET(window);
    auto* display = gtk_widget_get_display(widget);
    auto* gdk_window = gtk_widget_get_window(widget);
    auto* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                               : gdk_display_get_primary_monitor(display);
    if (!monitor)
        return;
    GdkRectangle area{};
    // The work area leaves out panels and, like the window size, is in points, so nothing is
    // scaled. A 1920 by 1048 area at 0, 32 puts an 800 by 600 window at x (1920 - 800) / 2 = 560
    // and y 32 + (1048 - 600) / 2 = 256.
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(as_window(window), &width, &height);
    gtk_window_move(as_window(window), area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
}

// GTK sends a delete event, whose handler may keep the window open; destroy() does not ask.
void request_close(void* window) {
    gtk_window_close(as_window(window));
}

void destroy(void* window) {
    // After the current call has answered: the calling page lives in this window.
    std::shared_ptr<GtkWidget> held(GTK_WIDGET(g_object_ref(window)),
                                    [](GtkWidget* widget) { g_object_unref(widget); });
    // The closure owns a reference, so the widget pointer stays valid even if something else
    // destroys the window first. The default priority runs it ahead of ordinary idle work.
    add_idle_guarded(
        "destroying a window", [held] { gtk_widget_destroy(held.get()); }, G_PRIORITY_DEFAULT);
}

void set_size(void* window, double width, double height) {
    // Rounded, then kept to at least 1, since GTK rejects a size of 0: 0.4 rounds to 0 and becomes
    // 1.
    gtk_window_resize(as_window(window), std::max(1, static_cast<int>(std::lround(width))),
                      std::max(1, static_cast<int>(std::lround(height))));
}

void start_move_drag(void* window) {
    auto* display = gtk_widget_get_display(GTK_WIDGET(window));
    auto* seat = gdk_display_get_default_seat(display);
    auto* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // Button 1 is the primary button; there is no event at hand to take a timestamp from, hence
    // the current time.
    gtk_window_begin_move_drag(as_window(window), 1, x, y, GDK_CURRENT_TIME);
}

void print(void* web_view, void* parent_window) {
    g_autoptr(WebKitPrintOperation) operation = webkit_print_operation_new(WEBKIT_WEB_VIEW(web_view));
    webkit_print_operation_run_dialog(operation, parent_window ? GTK_WINDOW(parent_window) : nullptr);
}

bool toggle_inspector(void* web_view) {
    auto* inspector = webkit_web_view_get_inspector(WEBKIT_WEB_VIEW(web_view));
    if (webkit_web_inspector_get_web_view(inspector)) {
        webkit_web_inspector_close(inspector);
        return false;
    }
    webkit_web_inspector_show(inspector);
    return true;
}

Size web_view_size(void* web_view) {
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(web_view), &allocation);
    return scaled_size(allocation.width, allocation.height, scale_of(web_view));
}

Position web_view_position(void* web_view) {
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(web_view), &allocation);
    int scale = scale_of(web_view);
    return {allocation.x * scale, allocation.y * scale};
}

void set_zoom(void* web_view, double factor) {
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(web_view), factor);
}

void clear_browsing_data(void* web_view) {
    auto* manager = webkit_web_view_get_website_data_manager(WEBKIT_WEB_VIEW(web_view));
    // A time span of 0 clears data of any age. The call returns before the work is done, and with
    // no callback neither the end nor a failure is reported. Other web views that share this data
    // manager lose their data too.
    webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, nullptr, nullptr);
}

} // namespace tourvane::window_control
