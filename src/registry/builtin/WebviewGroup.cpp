/*
 * Carries out web view commands by moving each onto the main thread, where the window is looked up
 * by the caller's label and its native handles are used. Most commands are small actions in the
 * table that with_web_view runs, answering the call with whatever JSON they return. Zoom decodes
 * its argument first and then takes the same path, while the listing command walks the configured
 * windows itself. The application pointer set by initialise is needed for any window to be found.
 */
#include "registry/builtin/WebviewGroup.h"

#include "app/Application.h"
#include "common/Log.h"
#include "ipc/IpcNames.h"
#include "platform/WindowControl.h"
#include "platform/WindowSignals.h"
#include "scripts/PageScripts.h"
#include "services/common/Tasks.h"

namespace tourvane {

namespace wc = window_control;

namespace {

using WebViewAction = std::function<nlohmann::json(void*, void*)>;

// Builds a table entry for a command without arguments. The entry owns the action, as the table is
// static and outlives the temporary lambda passed in.
CommandEntry<WebviewGroup> web_view_command(std::string_view name, WebViewAction action) {
    return {name, [action = std::move(action)](WebviewGroup& group, InvokeCall const& call) {
                group.with_web_view(call, action);
            }};
}

} // namespace

static CommandTable<WebviewGroup> const s_webview_commands{
    web_view_command("print",
                     [](void* web_view, void* window) {
                         // An action that has nothing to report returns a default JSON value,
                         // which is null, and the page's promise resolves with that.
                         wc::print(web_view, window);
                         return nlohmann::json();
                     }),
    web_view_command("internal_toggle_devtools",
                     [](void* web_view, void*) {
                         bool shown = wc::toggle_inspector(web_view);
                         log_line("Webview", shown ? "web inspector shown" : "web inspector hidden");
                         return nlohmann::json();
                     }),
    web_view_command("webview_size",
                     [](void* web_view, void*) {
                         auto size = wc::web_view_size(web_view);
                         return nlohmann::json{{"width", size.width}, {"height", size.height}};
                     }),
    web_view_command("webview_position",
                     [](void* web_view, void*) {
                         auto position = wc::web_view_position(web_view);
                         return nlohmann::json{{"x", position.x}, {"y", position.y}};
                     }),
    web_view_command("clear_all_browsing_data",
                     [](void* web_view, void*) {
                         wc::clear_browsing_data(web_view);
                         return nlohmann::json();
                     }),
    command("set_webview_zoom", &WebviewGroup::set_webview_zoom),
    command("get_all_webviews", &WebviewGroup::get_all_webviews),
};

ErrorOr<void> WebviewGroup::initialise(Application& application, nlohmann::json const&) {
    // Kept as a plain pointer, so the application must outlive this group's use of it. Until it is
    // set, commands for a web view are rejected and the listing is empty.
    m_application = &application;
    return {};
}

bool WebviewGroup::handle_command(InvokeCall const& call) {
    return s_webview_commands.dispatch(*this, call);
}

std::optional<std::string> WebviewGroup::page_script() const {
    // The script's two features both go through the ordinary invoke function, so they arrive at
    // the command table like any page call. window.print therefore returns invoke's result instead
    // of blocking. The key listener is added at once if the document is already interactive or
    // complete; otherwise it waits for DOMContentLoaded, which would not fire again for a document
    // past that point.
    std::string invoke = std::string("window.") + ipc_names::internals_object + ".invoke";
    return wrapped_service_script(
        "window.print = function () { return " + invoke + "('plugin:webview|print'); };\n" +
        "const osName = " + script_value("\"linux\"") + "; void osName;\n" +
        "function installInspectorHotkey() {\n" + "  document.addEventListener('keydown', (event) => {\n" +
        "    if (event.ctrlKey && event.altKey && event.code === 'KeyI') " + invoke +
        "('plugin:webview|internal_toggle_devtools');\n" + "  });\n" + "}\n" +
        "if (document.readyState === 'complete' || document.readyState === 'interactive') "
        "installInspectorHotkey();\n" +
        "else window.addEventListener('DOMContentLoaded', installInspectorHotkey, true);");
}

void WebviewGroup::on_web_view_created(Application&, NativeWindow& window) {
    connect_navigation_buttons(window.native_web_view());
}

void WebviewGroup::with_web_view(InvokeCall const& call, WebViewAction const& action) const {
    // The call and the action are captured as copies because the task may run after this method's
    // references are gone. The group itself is captured by pointer and must still exist then.
    run_on_main_thread([this, call, action] {
        // In this program every web view is its window's content and carries its label.
        auto* window = m_application ? m_application->event_loop().window(call.webview_label) : nullptr;
        // The lookup happens inside the task, not before it, so a window that closed in the
        // meantime is answered with an error and its native handles are not touched.
        if (!window)
            return call.reject("webview not found");
        call.resolve(action(window->native_web_view(), window->native_window()));
    });
}

ErrorOr<WebviewGroup::ZoomArguments> WebviewGroup::ZoomArguments::decode(ArgumentReader& reader) {
    auto value = reader.value("value");
    if (value.is_null())
        return reader.invalid("value", "command " + reader.call().command + " missing required key value");
    // The type is checked first because reading a string as a double would throw. Both ends are
    // allowed: 0.2 and 10 pass, while 0.1, 10.5 and the string "1" are refused.
    if (!value.is_number() || !(value.get<double>() >= 0.2 && value.get<double>() <= 10))
        return reader.invalid("value", "expected a zoom factor from 0.2 to 10");
    return ZoomArguments{value.get<double>()};
}

void WebviewGroup::set_webview_zoom(InvokeCall const& call, ZoomArguments arguments) {
    // The factor is copied into the action, since the arguments are gone once this method returns.
    with_web_view(call, [factor = arguments.value](void* web_view, void*) {
        wc::set_zoom(web_view, factor);
        return nlohmann::json();
    });
}

void WebviewGroup::get_all_webviews(InvokeCall const& call, NoArguments) {
    run_on_main_thread([this, call] {
        nlohmann::json views = nlohmann::json::array();
        if (m_application) {
            // The configuration supplies the labels and their order, and the event loop decides
            // which are open. With "main" and "about" configured and only "main" open, the answer
            // has one entry, whose label and windowLabel are both "main".
            for (auto const& description : m_application->state().configuration->windows)
                if (m_application->event_loop().window(description.label))
                    views.push_back({{"label", description.label}, {"windowLabel", description.label}});
        }
        call.resolve(views);
    });
}

} // namespace tourvane
