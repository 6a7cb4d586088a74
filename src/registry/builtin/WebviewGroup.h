// The built-in `webview` group: printing, the web inspector, the web view's geometry and zoom,
// and clearing browsing data, for the calling web view. Its page script makes `window.print`
// call "plugin:webview|print" and Ctrl+Alt+I (the desktop's form of Command+Option+I) toggle
// the inspector. It also lets the mouse's back and forward buttons step through the page's
// history (connect_navigation_buttons).
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"

namespace tourvane {

class WebviewGroup final : public NativeService, public CommandHandler {
public:
    std::string_view name() const override { return "webview"; }
    ErrorOr<void> initialise(Application&, nlohmann::json const&) override;
    std::optional<std::string> page_script() const override;
    bool handle_command(InvokeCall const&) override;
    void on_web_view_created(Application&, NativeWindow&) override;

    struct ZoomArguments {
        double value;
        static ErrorOr<ZoomArguments> decode(ArgumentReader&);
    };

    // Runs `action` on the main thread with the calling web view and its window.
    void with_web_view(InvokeCall const&,
                       std::function<nlohmann::json(void* web_view, void* window)> const&) const;

    void set_webview_zoom(InvokeCall const&, ZoomArguments);
    void get_all_webviews(InvokeCall const&, NoArguments);

private:
    Application* m_application{nullptr};
};

} // namespace tourvane
