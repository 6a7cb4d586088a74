/*
 * Builds the two texts of a shell event, its full name and its compact JSON payload, from plain
 * values. The functions keep no state and can be called in any order. Fixed keys and integers are
 * joined by hand, while doubles, labels and paths go through nlohmann::json for number format and
 * escaping.
 */
#include "events/ShellEvents.h"

#include "ipc/IpcNames.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tourvane {

std::string shell_event_name(ShellEvent event) {
    // There is no default case, so a compiler can warn when a new enumerator lacks a suffix.
    char const* suffix = "";
    switch (event) {
    case ShellEvent::Resized:
        suffix = "resize";
        break;
    case ShellEvent::Moved:
        suffix = "move";
        break;
    case ShellEvent::CloseRequested:
        suffix = "close-requested";
        break;
    case ShellEvent::Destroyed:
        suffix = "destroyed";
        break;
    case ShellEvent::Focus:
        suffix = "focus";
        break;
    case ShellEvent::Blur:
        suffix = "blur";
        break;
    case ShellEvent::ScaleFactorChanged:
        suffix = "scale-change";
        break;
    case ShellEvent::ThemeChanged:
        suffix = "theme-changed";
        break;
    case ShellEvent::DragEnter:
        suffix = "drag-enter";
        break;
    case ShellEvent::DragOver:
        suffix = "drag-over";
        break;
    case ShellEvent::DragDrop:
        suffix = "drag-drop";
        break;
    case ShellEvent::DragLeave:
        suffix = "drag-leave";
        break;
    case ShellEvent::WindowCreated:
        suffix = "window-created";
        break;
    case ShellEvent::WebviewCreated:
        suffix = "webview-created";
        break;
    }
    return std::string(ipc_names::app_scheme) + "://" + suffix;
}

// Joined by hand because a default nlohmann object sorts its keys and would put height before
// width.
static std::string size_text(std::uint32_t width, std::uint32_t height) {
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

std::string resize_payload(std::uint32_t width, std::uint32_t height) {
    return size_text(width, height);
}

std::string move_payload(std::int32_t x, std::int32_t y) {
    return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
}

std::string scale_change_payload(double scale_factor, std::uint32_t width, std::uint32_t height) {
    return "{\"scaleFactor\":" + nlohmann::json(scale_factor).dump() +
           ",\"size\":" + size_text(width, height) + "}";
}

std::string theme_payload(bool dark) {
    return dark ? "\"dark\"" : "\"light\"";
}

// dump() escapes quotes and backslashes, and throws when the label is not valid UTF-8.
std::string label_payload(std::string const& label) {
    return "{\"label\":" + nlohmann::json(label).dump() + "}";
}

std::string drag_payload(std::optional<std::vector<std::string>> const& paths, double x, double y) {
    std::string text = "{";
    // Only an absent list drops the key; a list that is present but empty still writes "paths":[].
    if (paths)
        text += "\"paths\":" + nlohmann::json(*paths).dump() + ",";
    // The coordinates stay doubles, so 10.7 is cut to 10 and written as 10.0.
    text += "\"position\":{\"x\":" + nlohmann::json(drag_coordinate(x)).dump() +
            ",\"y\":" + nlohmann::json(drag_coordinate(y)).dump() + "}}";
    return text;
}

double drag_coordinate(double value) {
    // NaN must be caught before the clamp, which would hand it through, and JSON would then show
    // null.
    if (std::isnan(value))
        return 0;
    double cut = std::trunc(value);
    // Infinities survive trunc and end here at the nearest limit, 2147483647 or -2147483648.
    return std::clamp(cut, double(std::numeric_limits<std::int32_t>::min()),
                      double(std::numeric_limits<std::int32_t>::max()));
}

std::int64_t device_pixels(double points, double scale_factor) {
    // llround takes halves away from zero: 333 points at scale 1.5 are 499.5, which gives 500.
    return std::llround(points * scale_factor);
}

} // namespace tourvane
