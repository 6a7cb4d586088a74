// Decodes an encoded raster image (PNG, JPEG, ICO, ...) into RGBA pixels, four bytes per pixel.
//
//     auto image = TRY(decode_image(bytes, 16384, 1 << 25));   // image.width, image.height, image.rgba
#pragma once

#include "common/ErrorOr.h"

#include <cstdint>
#include <vector>

namespace tourvane {

struct DecodedImage {
    std::uint32_t width{0};
    std::uint32_t height{0};
    std::vector<std::uint8_t> rgba;
};

// Reads raster images only (PNG, JPEG, GIF, BMP, ICO, TIFF, told by their first bytes); anything else,
// vector images among them, is refused before any loader sees it. Refuses, from the size its header
// announces and before any pixel is allocated, an image wider or higher than `max_side` or with more
// than `max_pixels` pixels.
ErrorOr<DecodedImage> decode_image(std::vector<std::uint8_t> const& encoded, std::uint32_t max_side,
                                   std::uint64_t max_pixels);

} // namespace tourvane
