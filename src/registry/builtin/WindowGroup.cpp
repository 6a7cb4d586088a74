/*
 * Answers the window commands a page sends. A static table maps each command name to an action on
 * a native window, and handle_command looks the name up there. Arguments are decoded first, so a
 * malformed call is rejected before any window is sought. The action then goes through
 * with_window, which moves to the main thread, finds the window with window_for and resolves the
 * call with what the action returns. initialise has to run first, because until then no window can
 * be found. page_script supplies the page half, which calls back into two of these commands.
 */
#include "registry/builtin/WindowGroup.h"

#include "app/Application.h"
#include "ipc/IpcNames.h"
#include "platform/WindowControl.h"
#include "scripts/PageScripts.h"
#include "services/common/Tasks.h"

namespace tourvane {

namespace wc = window_control;

namespace {

using WindowAction = std::function<nlohmann::json(void*)>;

// A command that takes only the optional window label.
CommandEntry<WindowGroup> window_command(std::string_view name, WindowAction action) {
    // The entry owns the action, since the table keeps it long after this function has returned.
    // An action does not answer the call itself: it returns the JSON that with_window resolves the
    // call with.
    return {name, [action = std::move(action)](WindowGroup& group, InvokeCall const& call) {
                ArgumentReader reader(call);
                auto arguments = WindowGroup::LabelArgument::decode(reader);
                // A bad label ends the call here, without a task on the main thread. A missing
                // label is no error and selects the calling window further on.
                if (arguments.is_error())
                    return call.reject(arguments.error().message());
                group.with_window(call, arguments.value().label, action);
            }};
}

// Builds on window_command, so a query takes the optional label too, and an unknown window gives
// an error rather than false.
CommandEntry<WindowGroup> flag_query(std::string_view name, wc::Flag flag) {
    return window_command(name, [flag](void* window) { return nlohmann::json(wc::flag(window, flag)); });
}

nlohmann::json size_json(wc::Size size) {
    return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json position_json(wc::Position position) {
    return {{"x", position.x}, {"y", position.y}};
}

} // namespace

// Actions that only change something return an empty json value, which reaches the page as null.
// Entries made with command() name a method that takes its own argument struct. is_maximizable
// reads the same flag as is_resizable. is_minimizable is true for whatever window is found, but an
// unknown label is still rejected.
static CommandTable<WindowGroup> const s_window_commands{
    window_command("internal_toggle_maximize",
                   [](void* window) {
                       // The new state is the opposite of what the window reports at this moment;
                       // reading and setting happen in the same main-thread task. The page script
                       // sends this command after a double click on a drag region.
                       wc::set_maximized(window, !wc::flag(window, wc::Flag::Maximized));
                       return nlohmann::json();
                   }),
    window_command("toggle_maximize",
                   [](void* window) {
                       wc::set_maximized(window, !wc::flag(window, wc::Flag::Maximized));
                       return nlohmann::json();
                   }),
    window_command("maximize",
                   [](void* window) {
                       wc::set_maximized(window, true);
                       return nlohmann::json();
                   }),
    window_command("unmaximize",
                   [](void* window) {
                       wc::set_maximized(window, false);
                       return nlohmann::json();
                   }),
    window_command("minimize",
                   [](void* window) {
                       wc::set_minimized(window, true);
                       return nlohmann::json();
                   }),
    window_command("unminimize",
                   [](void* window) {
                       wc::set_minimized(window, false);
                       return nlohmann::json();
                   }),
    window_command("show",
                   [](void* window) {
                       wc::set_visible(window, true);
                       return nlohmann::json();
                   }),
    window_command("hide",
                   [](void* window) {
                       wc::set_visible(window, false);
                       return nlohmann::json();
                   }),
    window_command("set_focus",
                   [](void* window) {
                       wc::focus(window);
                       return nlohmann::json();
                   }),
    window_command("center",
                   [](void* window) {
                       wc::center(window);
                       return nlohmann::json();
                   }),
    window_command("close",
                   [](void* window) {
                       wc::request_close(window);
                       return nlohmann::json();
                   }),
    window_command("destroy",
                   [](void* window) {
                       wc::destroy(window);
                       return nlohmann::json();
                   }),
    window_command("start_dragging",
                   [](void* window) {
                       // The page script sends this on the press, not on the release, so that the
                       // move can follow the pointer while the button is held.
                       wc::start_move_drag(window);
                       return nlohmann::json();
                   }),
    window_command("title", [](void* window) { return nlohmann::json(wc::title(window)); }),
    window_command("theme",
                   [](void* window) { return nlohmann::json(wc::dark_theme(window) ? "dark" : "light"); }),
    window_command("scale_factor", [](void* window) { return nlohmann::json(wc::scale_factor(window)); }),
    window_command("inner_size", [](void* window) { return size_json(wc::inner_size(window)); }),
    window_command("outer_size", [](void* window) { return size_json(wc::outer_size(window)); }),
    window_command("inner_position", [](void* window) { return position_json(wc::inner_position(window)); }),
    window_command("outer_position", [](void* window) { return position_json(wc::outer_position(window)); }),
    flag_query("is_maximized", wc::Flag::Maximized),
    flag_query("is_minimized", wc::Flag::Minimized),
    flag_query("is_fullscreen", wc::Flag::Fullscreen),
    flag_query("is_focused", wc::Flag::Focused),
    flag_query("is_visible", wc::Flag::Visible),
    flag_query("is_resizable", wc::Flag::Resizable),
    flag_query("is_maximizable", wc::Flag::Resizable),
    window_command("is_minimizable", [](void*) { return nlohmann::json(true); }),
    flag_query("is_decorated", wc::Flag::Decorated),
    flag_query("is_closable", wc::Flag::Closable),
    flag_query("is_enabled", wc::Flag::Enabled),
    flag_query("is_always_on_top", wc::Flag::AlwaysOnTop),
    command("set_title", &WindowGroup::set_title),
    command("set_size", &WindowGroup::set_size),
    command("get_all_windows", &WindowGroup::get_all_windows),
};

ErrorOr<void> WindowGroup::initialise(Application& application, nlohmann::json const&) {
    // Kept as a plain pointer: the application must outlive every command this group runs.
    m_application = &application;
    return {};
}

bool WindowGroup::handle_command(InvokeCall const& call) {
    return s_window_commands.dispatch(*this, call);
}

// A first press (event.detail 1) starts a move at once. A second press (detail 2) only stores its
// position, and its release toggles maximised if the pointer is still at that exact point: pressed
// at (40, 10) and released at (41, 10), nothing happens. Only the element under the pointer is
// tested, not its ancestors, so a child of a drag region needs the attribute itself. An attribute
// without a value counts as set; the value 'false' switches it off.
std::optional<std::string> WindowGroup::page_script() const {
    // The page evaluates this expression at each event, not when the script loads, so invoke only
    // has to exist by the first press.
    std::string invoke = std::string("window.") + ipc_names::internals_object + ".invoke";
    std::string attribute = drag_region_attribute;
    return wrapped_service_script(
        std::string("const osName = ") + script_value("\"linux\"") + "; void osName;\n" +
        "let initialX = 0; let initialY = 0;\n" + "function isDragRegion(element) {\n" +
        "  if (!element || !element.getAttribute) return false;\n" +
        "  const value = element.getAttribute('" + attribute + "');\n" +
        "  return value !== null && value !== 'false';\n" + "}\n" +
        "document.addEventListener('mousedown', (event) => {\n" +
        "  if (!isDragRegion(event.target) || event.button !== 0 || (event.detail !== 1 && event.detail !== "
        "2)) return;\n" +
        "  if (event.detail === 2) { initialX = event.clientX; initialY = event.clientY; return; }\n" +
        "  event.preventDefault();\n" + "  event.stopImmediatePropagation();\n" + "  " + invoke +
        "('plugin:window|start_dragging');\n" + "});\n" +
        "document.addEventListener('mouseup', (event) => {\n" +
        "  if (isDragRegion(event.target) && event.button === 0 && event.detail === 2 &&\n" +
        "      event.clientX === initialX && event.clientY === initialY) {\n" + "    " + invoke +
        "('plugin:window|internal_toggle_maximize');\n" + "  }\n" + "});");
}

void* WindowGroup::window_for(InvokeCall const& call, std::optional<std::string> const& label) const {
    // Before initialise there is no event loop to ask; the caller gets the same null as for an
    // unknown label.
    if (!m_application)
        return nullptr;
    auto* window = m_application->event_loop().window(label.value_or(call.window_label));
    return window ? window->native_window() : nullptr;
}

// The call, the label and the action are copied into the task, because the references may be gone
// by the time it runs. The group itself is held only by pointer and must still exist then. The
// window is looked up inside the task, so one that has closed in the meantime gives an error
// instead of a stale pointer.
void WindowGroup::with_window(InvokeCall const& call, std::optional<std::string> const& label,
                              std::function<nlohmann::json(void*)> const& action) const {
    run_on_main_thread([this, call, label, action] {
        auto* window = window_for(call, label);
        if (!window)
            return call.reject("window not found");
        call.resolve(action(window));
    });
}

ErrorOr<WindowGroup::LabelArgument> WindowGroup::LabelArgument::decode(ArgumentReader& reader) {
    return LabelArgument{TRY(reader.optional_string("label", max_title_bytes))};
}

ErrorOr<WindowGroup::TitleArguments> WindowGroup::TitleArguments::decode(ArgumentReader& reader) {
    // The label is read first, so if both arguments are bad, its error is the one reported.
    auto label = TRY(reader.optional_string("label", max_title_bytes));
    return TitleArguments{std::move(label), TRY(reader.string("value", max_title_bytes))};
}

ErrorOr<WindowGroup::SizeArguments> WindowGroup::SizeArguments::decode(ArgumentReader& reader) {
    SizeArguments arguments;
    arguments.label = TRY(reader.optional_string("label", max_title_bytes));
    auto value = TRY(reader.object("value", true));
    // {Logical: {width, height}} or {Physical: {width, height}}.
    auto kind = value.contains("Logical") ? "Logical" : value.contains("Physical") ? "Physical" : nullptr;
    // If the object holds both keys, Logical wins. With neither, kind is null and must be caught
    // here, before it is used as a key.
    if (!kind)
        return reader.invalid("value", "unknown variant, expected `Logical` or `Physical`");
    arguments.logical = std::string(kind) == "Logical";
    auto const& size = value[kind];
    if (!size.is_object() || !size.contains("width") || !size.contains("height") ||
        !size["width"].is_number() || !size["height"].is_number())
        return reader.invalid("value", "expected a size with numeric `width` and `height`");
    // Integers are accepted too: 900 becomes 900.0. The type check has to come first, because get
    // throws on a value that is not a number.
    arguments.width = size["width"].get<double>();
    arguments.height = size["height"].get<double>();
    // The X server takes window sizes below 32768 pixels; a larger one would end the program.
    if (!(arguments.width > 0 && arguments.height > 0 && arguments.width <= max_window_extent &&
          arguments.height <= max_window_extent))
        return reader.invalid("value", "the size must be positive and at most " +
                                           std::to_string(int(max_window_extent)) + " pixels");
    // From here on width and height are above 0 and at most 16384, in the unit that the logical
    // flag tells. The scale is not applied yet; set_size does that.
    return arguments;
}

void WindowGroup::set_title(InvokeCall const& call, TitleArguments arguments) {
    // The title is copied into the action, since the arguments end with this method while the
    // action may run later.
    with_window(call, arguments.label, [value = arguments.value](void* window) {
        wc::set_title(window, value);
        return nlohmann::json();
    });
}

void WindowGroup::set_size(InvokeCall const& call, SizeArguments arguments) {
    with_window(call, arguments.label, [arguments](void* window) {
        // wc::set_size is given logical sizes, so physical ones are divided by the window's scale:
        // 1800 x 1400 physical at scale 2 becomes 900 x 700. Logical sizes pass unchanged. The
        // scale can only be read here, once the window is known.
        double scale = arguments.logical ? 1.0 : wc::scale_factor(window);
        wc::set_size(window, arguments.width / scale, arguments.height / scale);
        return nlohmann::json();
    });
}

void WindowGroup::get_all_windows(InvokeCall const& call, NoArguments) {
    run_on_main_thread([this, call] {
        // Made an array explicitly: a default json value is null, so the page would get null
        // instead of [] when there is nothing to list.
        nlohmann::json labels = nlohmann::json::array();
        // This program has one configured window; its label is the only one there can be.
        if (m_application) {
            // The configuration supplies the labels and the event loop tells which of them have a
            // window now; a configured window that is not there is left out.
            for (auto const& description : m_application->state().configuration->windows)
                if (m_application->event_loop().window(description.label))
                    labels.push_back(description.label);
        }
        call.resolve(labels);
    });
}

} // namespace tourvane
