// Decodes an encoded image (PNG, JPEG, ICO, ...) into RGBA pixels, four bytes per pixel.
//
//     auto image = TRY(decode_image(bytes));   // image.width, image.height, image.rgba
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

ErrorOr<DecodedImage> decode_image(std::vector<std::uint8_t> const& encoded);

} // namespace tourvane
