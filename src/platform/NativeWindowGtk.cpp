/*
 * Builds a GTK window holding an optional menu bar above a WebKit view, and turns their signals
 * into the owner's callbacks. create() works in a fixed order: the menu bar is built and measured
 * first, because its height is added to the content sizes, then the view is made with its scripts,
 * the signals are connected, and the window is shown last. The callbacks share one Impl, reached
 * by raw pointer, whose flags follow what GTK reports. Closing has two paths: close() destroys at
 * once, request_close() goes the way of the close button.
 */
#include "platform/NativeWindow.h"
#include "common/GuardedCallbacks.h"

#include "common/GObjectPtr.h"
#include "platform/WebContext.h"

#include <algorithm>
#include <optional>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tourvane {

struct NativeWindow::Impl {
    // Back pointer through which the signal callbacks reach on_destroyed, on_page_loaded and the
    // close methods.
    NativeWindow* owner{nullptr};
    std::string label;
    GtkWidget* window{nullptr};
    // Borrowed: the window's content box holds the view, so it belongs to the widget tree and has
    // no reference of its own here.
    WebKitWebView* web_view{nullptr};
    // Set by the "destroy" signal, whoever caused it. close(), request_close() and the destructor
    // test it so as not to destroy the window a second time.
    bool destroyed{false};
    // Follows the window-state events instead of our own requests, so it is also right when the
    // window manager changes the state.
    bool fullscreen{false};
    std::function<void(StandardAction)> on_menu_action;
    // What a menu item needs when it is activated. Each binding is allocated separately, so the
    // pointer its callback holds stays valid while the vector grows.
    struct ItemBinding {
        Impl* impl;
        StandardAction action;
    };
    std::vector<std::unique_ptr<ItemBinding>> item_bindings;
};

namespace {

// The stored label's "&" marks become GTK mnemonics ("C&lose" -> "C_lose", "&&" -> "&").
std::string mnemonic_label(std::string const& stored) {
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        char c = stored[i];
        if (c == '&') {
            // The doubled mark is tested first and both characters are consumed; otherwise "&&"
            // would give two mnemonic marks. "A && B_1" becomes "A & B__1".
            if (i + 1 < stored.size() && stored[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (c == '_') {
            // GTK reads a single underscore as a mnemonic mark, so a literal one has to be
            // doubled.
            out += "__";
        } else {
            out += c;
        }
    }
    return out;
}

// Items with no counterpart on a Linux desktop are left out of the menu bar.
bool has_desktop_counterpart(StandardAction action) {
    switch (action) {
    case StandardAction::Services:
    case StandardAction::HideOthers:
    case StandardAction::ShowAll:
    case StandardAction::BringAllToFront:
        return false;
    default:
        return true;
    }
}

void add_accelerator(GtkWidget* item, GtkAccelGroup* accelerators, StandardAction action,
                     KeyEquivalent const& key) {
    guint keyval = gdk_unicode_to_keyval(static_cast<guint32>(key.key));
    auto modifiers = static_cast<GdkModifierType>(0);
    if (action == StandardAction::ToggleFullScreen) {
        // Control+Command+F has no free Linux equivalent (Ctrl+F is the page's find); F11 is the
        // desktop's own full-screen key.
        keyval = GDK_KEY_F11;
    } else {
        // Command and Control both map to Ctrl, so Command+Shift+Z becomes Ctrl+Shift+Z, and a
        // shortcut with both keeps a single Ctrl.
        if (key.command || key.control)
            modifiers = static_cast<GdkModifierType>(modifiers | GDK_CONTROL_MASK);
        if (key.shift)
            modifiers = static_cast<GdkModifierType>(modifiers | GDK_SHIFT_MASK);
        if (key.alt)
            modifiers = static_cast<GdkModifierType>(modifiers | GDK_MOD1_MASK);
    }
    // The shortcut emits the item's "activate" signal, so it runs the same callback as a click;
    // GTK_ACCEL_VISIBLE shows the key beside the label.
    gtk_widget_add_accelerator(item, "activate", accelerators, keyval, modifiers, GTK_ACCEL_VISIBLE);
}

// Appends the entries to the shell, calling itself for submenus. A separator is held back until
// another entry is appended after it, so none ends up first, last or doubled, even where items
// were left out. Separator, Copy, separator, Services, separator, Paste, separator gives Copy, one
// separator, Paste.
void fill_menu(NativeWindow::Impl& impl, GtkMenuShell* shell, std::vector<MenuEntry> const& entries,
               GtkAccelGroup* accelerators) {
    // Starts true to swallow leading separators, and turns false for good with the first entry
    // appended.
    bool last_was_separator = true;
    GtkWidget* pending_separator = nullptr;
    for (auto const& entry : entries) {
        if (entry.type == MenuEntry::Type::Separator) {
            if (!last_was_separator && !pending_separator)
                pending_separator = gtk_separator_menu_item_new();
            continue;
        }
        // The binding below dereferences entry.action, so an item without an action has to be
        // dropped here.
        if (entry.type == MenuEntry::Type::Item && (!entry.action || !has_desktop_counterpart(*entry.action)))
            continue;
        if (pending_separator) {
            gtk_menu_shell_append(shell, pending_separator);
            pending_separator = nullptr;
        }
        GtkWidget* item = gtk_menu_item_new_with_mnemonic(mnemonic_label(entry.label).c_str());
        gtk_widget_set_sensitive(item, entry.enabled);
        if (entry.type == MenuEntry::Type::Submenu) {
            GtkWidget* submenu = gtk_menu_new();
            gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
            fill_menu(impl, GTK_MENU_SHELL(submenu), entry.entries, accelerators);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        } else {
            // impl.item_bindings owns the binding and the callback borrows it, so the vector must
            // keep its elements as long as the menu items can be activated.
            auto& binding = impl.item_bindings.emplace_back(std::make_unique<NativeWindow::Impl::ItemBinding>(
                NativeWindow::Impl::ItemBinding{&impl, *entry.action}));
            connect_guarded<void(GtkMenuItem*)>(item, "activate", [binding = binding.get()](GtkMenuItem*) {
                if (binding->impl->on_menu_action)
                    binding->impl->on_menu_action(binding->action);
            });
            if (entry.key_equivalent)
                add_accelerator(item, accelerators, *entry.action, *entry.key_equivalent);
        }
        gtk_menu_shell_append(shell, item);
        last_was_separator = false;
    }
    // A separator never added to a menu still has its floating reference: sinking makes that
    // reference ours and the unref frees the widget.
    if (pending_separator)
        g_object_ref_sink(pending_separator), g_object_unref(pending_separator);
}

// The work area (the screen less its panels) of the monitor the window opens on: the primary one, else the
// first; none without a display.
std::optional<GdkRectangle> work_area() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // GDK may report no primary monitor, as on Wayland.
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // An empty area would clamp the window to nothing; with no value the caller keeps the
    // described size.
    if (area.width <= 0 || area.height <= 0)
        return std::nullopt;
    return area;
}

} // namespace

ErrorOr<std::unique_ptr<NativeWindow>> NativeWindow::create(WebContext& web_context,
                                                            NativeWindowOptions options) {
    auto const& description = options.description;
    auto window = std::unique_ptr<NativeWindow>(new NativeWindow);
    window->m_impl = std::make_unique<Impl>();
    auto& impl = *window->m_impl;
    // The NativeWindow lives on the heap, so this address stays the same when the unique_ptr is
    // moved to the caller.
    impl.owner = window.get();
    impl.label = description.label;
    impl.on_menu_action = std::move(options.on_menu_action);

    impl.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!impl.window)
        return Error::with_kind("Window", "cannot create window " + description.label);
    // The window is owned by GTK's toplevel list; hold a reference so it outlives our use.
    g_object_ref(impl.window);
    GtkWindow* gtk_window = GTK_WINDOW(impl.window);
    gtk_window_set_title(gtk_window, description.title.c_str());
    // A position needs both coordinates; with just one of them the window is centred.
    if (description.x && description.y)
        gtk_window_move(gtk_window, static_cast<int>(*description.x), static_cast<int>(*description.y));
    else
        gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(gtk_window, description.resizable);
    gtk_window_set_decorated(gtk_window, description.decorations);
    gtk_window_set_deletable(gtk_window, description.closable);
    gtk_window_set_keep_above(gtk_window, description.always_on_top);
    gtk_window_set_keep_below(gtk_window, description.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(gtk_window, description.skip_taskbar);
    gtk_window_set_accept_focus(gtk_window, description.focusable);
    if (options.icon) {
        auto& icon = *options.icon;
        auto pixbuf = adopt_gobject(gdk_pixbuf_new_from_data(
            icon.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
            static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
        gtk_window_set_icon(gtk_window, pixbuf.get());
    }

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    int menu_height = 0;
    gtk_container_add(GTK_CONTAINER(impl.window), content);
    if (options.menu) {
        GtkAccelGroup* accelerators = gtk_accel_group_new();
        gtk_window_add_accel_group(gtk_window, accelerators);
        GtkWidget* menu_bar = gtk_menu_bar_new();
        fill_menu(impl, GTK_MENU_SHELL(menu_bar), options.menu->entries, accelerators);
        // The window took its own reference when the group was added, so ours can go.
        g_object_unref(accelerators);
        gtk_box_pack_start(GTK_BOX(content), menu_bar, FALSE, FALSE, 0);
        // Shown before it is measured, because hidden menu items add nothing to the preferred
        // height.
        gtk_widget_show_all(menu_bar);
        gtk_widget_get_preferred_height(menu_bar, nullptr, &menu_height);
    }
    // The described sizes are those of the content (the page); the menu bar comes on top. A window larger
    // than the screen's work area (1280 x 900 on a 1280 x 800 screen) would leave its bottom, a dialog's
    // buttons among it, below the screen's edge: it opens at the work area's size instead, maximised where a
    // window manager can fit its frame too.
    int width = static_cast<int>(description.width);
    int height = static_cast<int>(description.height) + menu_height;
    bool larger_than_screen = false;
    // With a 25-pixel menu bar, a 1280 x 900 page needs 1280 x 925. On a work area of 1280 x 800
    // that is clamped to 1280 x 800 and, if resizable, maximised. Without a known work area the
    // size stays as described.
    if (auto area = work_area()) {
        larger_than_screen = width > area->width || height > area->height;
        width = std::min(width, area->width);
        height = std::min(height, area->height);
    }
    gtk_window_set_default_size(gtk_window, width, height);
    if (larger_than_screen && description.resizable)
        gtk_window_maximize(gtk_window);
    if (description.min_width || description.min_height || description.max_width || description.max_height) {
        GdkGeometry geometry{};
        int hints = 0;
        if (description.min_width || description.min_height) {
            // A missing minimum counts as 0, which leaves that side without a lower bound of its
            // own; the height still includes the menu bar.
            geometry.min_width = static_cast<int>(description.min_width.value_or(0));
            geometry.min_height = static_cast<int>(description.min_height.value_or(0)) + menu_height;
            hints |= GDK_HINT_MIN_SIZE;
        }
        if (description.max_width || description.max_height) {
            // A missing maximum becomes G_MAXSHORT (32767), in effect no limit. For the height the
            // menu bar is subtracted first and added back: with 25 pixels, 32742 + 25 = 32767, so
            // the sum does not pass that bound.
            geometry.max_width = static_cast<int>(description.max_width.value_or(G_MAXSHORT));
            geometry.max_height =
                static_cast<int>(description.max_height.value_or(G_MAXSHORT - menu_height)) + menu_height;
            hints |= GDK_HINT_MAX_SIZE;
        }
        gtk_window_set_geometry_hints(gtk_window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
    }

    auto user_content = adopt_gobject(webkit_user_content_manager_new());
    // Added before the view exists, so the first page already gets them. The manager keeps its own
    // reference to each script, hence the unref.
    for (auto const& source : options.page_scripts) {
        auto* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(user_content.get(), script);
        webkit_user_script_unref(script);
    }
    // These three properties can be set only at construction, so they are passed to g_object_new
    // and cannot be changed later.
    impl.web_view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.native_context(),
                     "user-content-manager", user_content.get(), "is-controlled-by-automation",
                     options.automation == AutomationControl::ControlledByAutomation, nullptr));
    if (!impl.web_view)
        return Error::with_kind("WebView", "cannot create the web view of window " + description.label);
    auto* settings = webkit_web_view_get_settings(impl.web_view);
    // Developer tools are on unless the description turns them off.
    webkit_settings_set_enable_developer_extras(settings, description.devtools.value_or(true));
    webkit_settings_set_enable_javascript(settings, !description.javascript_disabled);
    if (description.user_agent)
        webkit_settings_set_user_agent(settings, description.user_agent->c_str());
    // Expanding and filling gives the view all the height the menu bar leaves.
    gtk_box_pack_start(GTK_BOX(content), GTK_WIDGET(impl.web_view), TRUE, TRUE, 0);

    auto* self = &impl;
    connect_guarded<void(GtkWidget*)>(impl.window, "destroy", [self](GtkWidget*) {
        // Set before the callback runs, so that a close() made from on_destroyed does nothing.
        self->destroyed = true;
        if (self->owner->on_destroyed)
            self->owner->on_destroyed();
    });
    connect_guarded<gboolean(GtkWidget*, GdkEventWindowState*)>(
        impl.window, "window-state-event", [self](GtkWidget*, GdkEventWindowState* event) -> gboolean {
            self->fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
            // FALSE lets GTK's own handling of the event go on.
            return FALSE;
        });
    // Shortcuts with Ctrl reach the focused web content first, as in any web view of the system:
    // the rich-text editor's own undo sees Ctrl+Z. The menu's accelerators act on what the page
    // leaves (WebKit hands an unhandled key event back to the window).
    connect_guarded<gboolean(GtkWidget*, GdkEventKey*)>(
        impl.window, "key-press-event", [](GtkWidget* widget, GdkEventKey* event) -> gboolean {
            // Keys without Ctrl keep GTK's usual order, in which the window's accelerators, F11
            // among them, come before the focused widget.
            if (!(event->state & GDK_CONTROL_MASK))
                return FALSE;
            auto* window = GTK_WINDOW(widget);
            if (!gtk_window_propagate_key_event(window, event))
                gtk_window_activate_key(window, event);
            // TRUE ends the handling here; otherwise GTK's default handler would offer the same
            // key to the accelerators and the page again.
            return TRUE;
        });
    // A page's window.close() asks to close its window. Under automation the driver closes the
    // view when its session ends: that close is final (no page may hold it back), otherwise the
    // program would outlive the session and keep its window on the screen.
    connect_guarded<void(WebKitWebView*)>(impl.web_view, "close", [self](WebKitWebView* view) {
        if (webkit_web_view_is_controlled_by_automation(view))
            self->owner->close();
        else
            self->owner->request_close();
    });
    connect_guarded<void(WebKitWebView*, WebKitLoadEvent)>(
        impl.web_view, "load-changed", [self](WebKitWebView* view, WebKitLoadEvent event) {
            // WebKit also reports a load as finished after it failed, so this call alone does not
            // prove that the page arrived. A view without an address passes an empty string.
            if (event == WEBKIT_LOAD_FINISHED && self->owner->on_page_loaded)
                self->owner->on_page_loaded(webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view)
                                                                          : "");
        });

    // Asked for before the window is shown, so that it opens in this state instead of changing to
    // it on screen.
    if (description.maximized)
        gtk_window_maximize(gtk_window);
    if (description.fullscreen)
        gtk_window_fullscreen(gtk_window);
    // When not visible, just the menu bar has been marked as shown, so showing the window later
    // takes gtk_widget_show_all to bring up the box and the web view too.
    if (description.visible) {
        gtk_widget_show_all(impl.window);
        if (description.focus)
            gtk_window_present(gtk_window);
        // Focus inside the window goes to the page, so typing reaches it without a click first,
        // even if the window itself was not brought forward.
        gtk_widget_grab_focus(GTK_WIDGET(impl.web_view));
    }
    return window;
}

NativeWindow::~NativeWindow() {
    if (!m_impl->destroyed) {
        m_impl->owner = nullptr;
        g_signal_handlers_disconnect_by_data(m_impl->window, m_impl.get());
        g_signal_handlers_disconnect_by_data(m_impl->web_view, m_impl.get());
        gtk_widget_destroy(m_impl->window);
    }
    // Gives back the reference taken in create(). It is held whether or not GTK has already
    // destroyed the window, which keeps the pointer valid until here.
    g_object_unref(m_impl->window);
}

std::string const& NativeWindow::label() const {
    return m_impl->label;
}

void NativeWindow::load(std::string const& address) {
    webkit_web_view_load_uri(m_impl->web_view, address.c_str());
}

// Destroys the window without a close request, so nothing can hold it back; on_destroyed runs
// before this returns.
void NativeWindow::close() {
    if (!m_impl->destroyed)
        gtk_widget_destroy(m_impl->window);
}

void NativeWindow::request_close() {
    // GTK sends the delete event later from the main loop, so the window still exists when this
    // returns.
    if (!m_impl->destroyed)
        gtk_window_close(GTK_WINDOW(m_impl->window));
}

void NativeWindow::minimize() {
    gtk_window_iconify(GTK_WINDOW(m_impl->window));
}

void NativeWindow::toggle_maximized() {
    auto* window = GTK_WINDOW(m_impl->window);
    // Asks GTK for the current state, so a change made by the user or the window manager is taken
    // into account.
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

void NativeWindow::toggle_fullscreen() {
    // The flag changes when the window manager reports the new state, not when the request is made
    // here.
    if (m_impl->fullscreen)
        gtk_window_unfullscreen(GTK_WINDOW(m_impl->window));
    else
        gtk_window_fullscreen(GTK_WINDOW(m_impl->window));
}

// Maps the action to WebKit's name for the editing command; an action that is not an editing one
// returns without touching the view.
void NativeWindow::perform_editing_action(StandardAction action) {
    char const* command = nullptr;
    switch (action) {
    case StandardAction::Undo:
        command = WEBKIT_EDITING_COMMAND_UNDO;
        break;
    case StandardAction::Redo:
        command = WEBKIT_EDITING_COMMAND_REDO;
        break;
    case StandardAction::Cut:
        command = WEBKIT_EDITING_COMMAND_CUT;
        break;
    case StandardAction::Copy:
        command = WEBKIT_EDITING_COMMAND_COPY;
        break;
    case StandardAction::Paste:
        command = WEBKIT_EDITING_COMMAND_PASTE;
        break;
    case StandardAction::SelectAll:
        command = WEBKIT_EDITING_COMMAND_SELECT_ALL;
        break;
    default:
        return;
    }
    webkit_web_view_execute_editing_command(m_impl->web_view, command);
}

void* NativeWindow::native_window() const {
    // Borrowed pointer; a caller that keeps it needs a reference of its own.
    return m_impl->window;
}

void* NativeWindow::native_web_view() const {
    return m_impl->web_view;
}

} // namespace tourvane
