#include "WindowIcon.h"

#include <array>

namespace tourvane {

namespace {

constexpr unsigned s_icon_size = 32;

// A rounded amber square with a dark "T", drawn at compile time so the pixels live in
// read-only data and are borrowed, never copied.
constexpr std::array<std::uint8_t, s_icon_size * s_icon_size * 4> draw_icon() {
    std::array<std::uint8_t, s_icon_size * s_icon_size * 4> pixels{};
    for (unsigned y = 0; y < s_icon_size; ++y) {
        for (unsigned x = 0; x < s_icon_size; ++x) {
            auto* pixel = &pixels[(y * s_icon_size + x) * 4];
            int dx = x < 4 ? 4 - int(x) : x > 27 ? int(x) - 27 : 0;
            int dy = y < 4 ? 4 - int(y) : y > 27 ? int(y) - 27 : 0;
            bool inside = dx * dx + dy * dy <= 16;
            bool letter =
                (y >= 7 && y <= 10 && x >= 7 && x <= 24) || (x >= 14 && x <= 17 && y >= 7 && y <= 25);
            if (!inside)
                continue;
            pixel[0] = letter ? 0x1c : 0xf5;
            pixel[1] = letter ? 0x19 : 0x9e;
            pixel[2] = letter ? 0x17 : 0x0b;
            pixel[3] = 0xff;
        }
    }
    return pixels;
}

constexpr auto s_icon_pixels = draw_icon();

} // namespace

RgbaImage default_window_icon() {
    return {s_icon_size, s_icon_size, s_icon_pixels};
}

} // namespace tourvane
