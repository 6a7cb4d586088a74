// A top-level window with the menu bar and one web view filling its content.
//
//     auto window = TRY(NativeWindow::create(web_context, options));   // shown, nothing loaded
//     window->on_destroyed = [] { ... };   // after the user or close() destroyed it
//     window->load("tourvane://localhost/index.html");
#pragma once

#include "app/Menu.h"
#include "common/ErrorOr.h"
#include "context/Configuration.h"
#include "context/WindowIcon.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tourvane {

class WebContext;

enum class AutomationControl {
    Off,
    ControlledByAutomation,
};

struct NativeWindowOptions {
    WindowDescription description;
    std::optional<RgbaImage> icon;
    Menu const* menu{nullptr};
    std::function<void(StandardAction)> on_menu_action;
    // Scripts run at document start in the main frame of every page, in this order.
    std::vector<std::string> page_scripts;
    AutomationControl automation{AutomationControl::Off};
};

class NativeWindow {
public:
    static ErrorOr<std::unique_ptr<NativeWindow>> create(WebContext&, NativeWindowOptions);
    ~NativeWindow();

    std::string const& label() const;

    // Starts loading an absolute address in the web view.
    void load(std::string const& address);

    void close();
    // Asks to close, as the window's close button does: the close-requested event and its
    // hold-back run first.
    void request_close();
    void minimize();
    void toggle_maximized();
    void toggle_fullscreen();
    // Undo, Redo, Cut, Copy, Paste and Select All act on the focused content of the web view.
    void perform_editing_action(StandardAction);

    // The toolkit objects (GtkWindow*, WebKitWebView*), for the shell's own services.
    void* native_window() const;
    void* native_web_view() const;

    std::function<void()> on_destroyed;
    // Called when the main frame finished loading a page, with its address.
    std::function<void(std::string const&)> on_page_loaded;

    struct Impl;

private:
    NativeWindow() = default;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tourvane
