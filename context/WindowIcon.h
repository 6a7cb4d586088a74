// The default window icon: 32 x 32 pixels of 8-bit RGBA, kept in the program's constant data.
#pragma once

#include <cstdint>
#include <span>

namespace tourvane {

struct RgbaImage {
    unsigned width{0};
    unsigned height{0};
    std::span<std::uint8_t const> pixels;
};

RgbaImage default_window_icon();

} // namespace tourvane
