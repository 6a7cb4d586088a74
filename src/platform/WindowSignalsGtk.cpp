/*
 * Turns GTK signals of a window and its web view into closure calls and page events.
 * connect_window_signals() puts the handlers in one WindowSignalState tied to the window's
 * lifetime; the signal closures share it by pointer and use it to drop repeated sizes, positions
 * and themes. The theme signals come from GtkSettings, which outlives the window, so the destroy
 * handler has to disconnect them before the state is freed. connect_navigation_buttons() keeps no
 * state: it turns back and forward button events into a script that replays them in the page.
 */
#include "platform/WindowSignals.h"
#include "common/GuardedCallbacks.h"

#include <algorithm>
#include <cmath>
#include <gtk/gtk.h>
#include <utility>
#include <webkit2/webkit2.h>

namespace tourvane {

namespace {

struct WindowSignalState {
    WindowSignalHandlers handlers;
    GtkWidget* window{nullptr};
    gulong theme_name_handler{0};
    gulong prefer_dark_handler{0};
    std::uint32_t last_width{0};
    std::uint32_t last_height{0};
    std::int32_t last_x{0};
    std::int32_t last_y{0};
    // False until the first configure event, which is reported even when it matches the zeroes
    // above.
    bool have_geometry{false};
    bool dark{false};
};

std::int64_t scaled(double points, int scale) {
    return std::llround(points * scale);
}

bool dark_theme_now() {
    auto* settings = gtk_settings_get_default();
    if (!settings)
        return false;
    gboolean prefer_dark = FALSE;
    g_autofree char* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name,
                 nullptr);
    std::string name = theme_name ? theme_name : "";
    // Either sign is enough: the application's preference, or a theme whose name alone says so,
    // such as "Adwaita-dark".
    return prefer_dark || name.ends_with("-dark") || name.ends_with(":dark") || name.ends_with("-Dark");
}

// Both settings signals lead here; a change that leaves the combined result as it was, such as a
// switch from one dark theme to another, is not reported.
void report_theme(WindowSignalState* state) {
    bool dark = dark_theme_now();
    if (dark == state->dark)
        return;
    state->dark = dark;
    if (state->handlers.on_theme_changed)
        state->handlers.on_theme_changed(dark);
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, WindowSignalState* state) {
    int scale = gtk_widget_get_scale_factor(widget);
    int width = 0;
    int height = 0;
    // Asked of the window rather than taken from the event, whose size can include client-side
    // shadows and a title bar.
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    auto device_width = static_cast<std::uint32_t>(std::max<std::int64_t>(0, scaled(width, scale)));
    auto device_height = static_cast<std::uint32_t>(std::max<std::int64_t>(0, scaled(height, scale)));
    auto x = static_cast<std::int32_t>(scaled(event->x, scale));
    auto y = static_cast<std::int32_t>(scaled(event->y, scale));
    bool first = !state->have_geometry;
    state->have_geometry = true;
    if ((first || device_width != state->last_width || device_height != state->last_height) &&
        state->handlers.on_resized)
        state->handlers.on_resized(device_width, device_height);
    if ((first || x != state->last_x || y != state->last_y) && state->handlers.on_moved)
        state->handlers.on_moved(x, y);
    state->last_width = device_width;
    state->last_height = device_height;
    state->last_x = x;
    state->last_y = y;
    // FALSE lets GTK's own configure handling run; TRUE would stop it.
    return FALSE;
}

void free_state(gpointer data) {
    delete static_cast<WindowSignalState*>(data);
}

// GDK numbers the middle button 2 and the right one 3, while the page's buttons mask gives right
// the value 2 and middle the value 4. Left and middle held together give 1 + 4 = 5.
int mouse_buttons_mask(guint state) {
    int mask = 0;
    if (state & GDK_BUTTON1_MASK)
        mask |= 1;
    if (state & GDK_BUTTON3_MASK)
        mask |= 2;
    if (state & GDK_BUTTON2_MASK)
        mask |= 4;
    return mask;
}

gboolean on_navigation_button(GtkWidget* widget, GdkEventButton* event, gpointer) {
    // X11 numbers the back and forward buttons 8 and 9; pages know them as 3 and 4.
    if (event->button != 8 && event->button != 9)
        return FALSE;
    // GTK follows a quick second press with a synthesized double-press event: the press itself
    // has been handled already.
    if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS)
        return TRUE;
    NavigationButtonEvent navigation;
    navigation.press = event->type != GDK_BUTTON_RELEASE;
    navigation.button = event->button == 8 ? 3 : 4;
    // Clamped because a drag that leaves the view can report negative coordinates, and converting
    // those to unsigned is undefined: -3.5 becomes 0, while 120.7 becomes 120.
    navigation.x = static_cast<std::uint32_t>(std::clamp(event->x, 0.0, 4294967295.0));
    navigation.y = static_cast<std::uint32_t>(std::clamp(event->y, 0.0, 4294967295.0));
    // GDK's state describes the moment before the event, so a press adds its own bit: back pressed
    // while the left button is held gives 1 | 8 = 9. A release adds nothing, as the button is
    // already up.
    navigation.buttons =
        mouse_buttons_mask(event->state) | (navigation.press ? (navigation.button == 3 ? 8 : 16) : 0);
    navigation.click_count = 1;
    navigation.ctrl = event->state & GDK_CONTROL_MASK;
    navigation.meta = event->state & (GDK_META_MASK | GDK_SUPER_MASK);
    navigation.shift = event->state & GDK_SHIFT_MASK;
    navigation.alt = event->state & GDK_MOD1_MASK;
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widget), navigation_button_script(navigation).c_str(),
                                        -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // TRUE keeps the web view from handling the button a second time.
    return TRUE;
}

} // namespace

void connect_window_signals(void* native_window, WindowSignalHandlers handlers) {
    auto* window = GTK_WIDGET(native_window);
    auto* state = new WindowSignalState{std::move(handlers), window};
    // Seeded before the signals are connected, so the first notification is compared with the
    // theme in force.
    state->dark = dark_theme_now();
    // Freed with the window; every connection below passes it as data.
    g_object_set_data_full(G_OBJECT(window), "tourvane-window-signals", state, free_state);

    connect_guarded<gboolean(GtkWidget*, GdkEventConfigure*)>(
        window, "configure-event",
        [state](GtkWidget* widget, GdkEventConfigure* event) { return on_configure(widget, event, state); });
    connect_guarded<gboolean(GtkWidget*, GdkEvent*)>(
        window, "delete-event", [state](GtkWidget*, GdkEvent*) -> gboolean {
            // TRUE stops GTK's default step, which destroys the window; with no handler set the
            // close goes ahead.
            return state->handlers.hold_close && state->handlers.hold_close();
        });
    for (auto [signal, focused] : {std::pair{"focus-in-event", true}, std::pair{"focus-out-event", false}})
        connect_guarded<gboolean(GtkWidget*, GdkEvent*)>(
            window, signal, [state, focused = focused](GtkWidget*, GdkEvent*) -> gboolean {
                if (state->handlers.on_focus_changed)
                    state->handlers.on_focus_changed(focused);
                return FALSE;
            });
    connect_guarded<void(GObject*, GParamSpec*)>(
        window, "notify::scale-factor", [state](GObject* object, GParamSpec*) {
            int scale = gtk_widget_get_scale_factor(GTK_WIDGET(object));
            int width = 0;
            int height = 0;
            gtk_window_get_size(GTK_WINDOW(object), &width, &height);
            // The size in points may stay the same when the scale changes, so the new device size
            // is sent along: 800 by 600 going from scale 1 to 2 reports 1600 by 1200.
            if (state->handlers.on_scale_changed)
                state->handlers.on_scale_changed(scale,
                                                 static_cast<std::uint32_t>(std::max(0, width * scale)),
                                                 static_cast<std::uint32_t>(std::max(0, height * scale)));
        });
    if (auto* settings = gtk_settings_get_default()) {
        auto on_theme = [state](GObject*, GParamSpec*) { report_theme(state); };
        state->theme_name_handler =
            connect_guarded<void(GObject*, GParamSpec*)>(settings, "notify::gtk-theme-name", on_theme);
        state->prefer_dark_handler = connect_guarded<void(GObject*, GParamSpec*)>(
            settings, "notify::gtk-application-prefer-dark-theme", on_theme);
    }
    // Destroy can be emitted more than once for a widget. The ids are zeroed and on_destroyed is
    // moved out before it is called, so a repeat neither disconnects twice nor reports twice.
    connect_guarded<void(GtkWidget*)>(window, "destroy", [state](GtkWidget*) {
        if (auto* settings = gtk_settings_get_default()) {
            if (state->theme_name_handler)
                g_signal_handler_disconnect(settings, state->theme_name_handler);
            if (state->prefer_dark_handler)
                g_signal_handler_disconnect(settings, state->prefer_dark_handler);
            state->theme_name_handler = state->prefer_dark_handler = 0;
        }
        if (auto destroyed = std::exchange(state->handlers.on_destroyed, {}))
            destroyed();
    });
}

void connect_navigation_buttons(void* native_web_view) {
    auto* widget = GTK_WIDGET(native_web_view);
    for (auto const* signal : {"button-press-event", "button-release-event"})
        connect_guarded<gboolean(GtkWidget*, GdkEventButton*)>(
            widget, signal, [](GtkWidget* view, GdkEventButton* event) {
                return on_navigation_button(view, event, nullptr);
            });
}

// Wrapped in a function so that the constants stay out of the page's global scope, where a second
// script would fail to declare them again. dispatchEvent() returns false when a listener cancels
// the event. Only a release gets the history line: button 3 released sends mouseup and then calls
// window.history.back() unless cancelled, while a press sends mousedown alone.
std::string navigation_button_script(NavigationButtonEvent const& event) {
    auto flag = [](bool value) { return value ? "true" : "false"; };
    std::string x = std::to_string(event.x);
    std::string y = std::to_string(event.y);
    return std::string("(() => {\n") + "  const target = document.elementFromPoint(" + x + ", " + y + ");\n" +
           "  const event = new MouseEvent('" + (event.press ? "mousedown" : "mouseup") + "', {\n" +
           "    view: window, button: " + std::to_string(event.button) +
           ", buttons: " + std::to_string(event.buttons) + ",\n" + "    x: " + x + ", clientX: " + x +
           ", layerX: " + x + ", pageX: " + x + ",\n" + "    y: " + y + ", clientY: " + y + ", layerY: " + y +
           ", pageY: " + y + ",\n" + "    screenX: window.screenX + " + x + ", screenY: window.screenY + " +
           y + ",\n" + "    bubbles: true, cancelable: true, composed: true, cancelBubble: false, detail: " +
           std::to_string(event.click_count) + ",\n" + "    ctrlKey: " + flag(event.ctrl) +
           ", metaKey: " + flag(event.meta) + ", shiftKey: " + flag(event.shift) +
           ", altKey: " + flag(event.alt) + ",\n" + "  });\n" +
           "  const proceed = target.dispatchEvent(event);\n" +
           (event.press ? std::string()
                        : std::string("  if (proceed) window.history.") +
                              (event.button == 3 ? "back" : "forward") + "();\n") +
           "})()";
}

} // namespace tourvane
