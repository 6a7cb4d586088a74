// The events the shell emits by itself for windows and web views, and their payload texts
// (compact JSON, keys in a fixed order). Every name is the application scheme + "://" + suffix.
//
//     shell_event_name(ShellEvent::Resized)          // "tourvane://resize"
//     resize_payload(1600, 1800)                      // {"width":1600,"height":1800}
//     drag_payload(std::nullopt, 10.0, 20.0)          // {"position":{"x":10.0,"y":20.0}}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tourvane {

enum class ShellEvent {
    Resized,
    Moved,
    CloseRequested,
    Destroyed,
    Focus,
    Blur,
    ScaleFactorChanged,
    ThemeChanged,
    DragEnter,
    DragOver,
    DragDrop,
    DragLeave,
    WindowCreated,
    WebviewCreated,
};

std::string shell_event_name(ShellEvent);

std::string resize_payload(std::uint32_t width, std::uint32_t height);
std::string move_payload(std::int32_t x, std::int32_t y);
std::string scale_change_payload(double scale_factor, std::uint32_t width, std::uint32_t height);
std::string theme_payload(bool dark);
std::string label_payload(std::string const& label);
// Drag enter and drop carry paths; over carries the position only (no "paths" key).
std::string drag_payload(std::optional<std::vector<std::string>> const& paths, double x, double y);

// A drag coordinate: cut toward zero and clamped to the signed 32-bit range; NaN gives 0.
double drag_coordinate(double);
// Points times the scale factor, rounded to the nearest integer (window geometry payloads).
std::int64_t device_pixels(double points, double scale_factor);

} // namespace tourvane
