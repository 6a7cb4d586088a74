/*
 * Turns encoded bytes into a tightly packed RGBA buffer by way of a GdkPixbufLoader. The leading
 * bytes pick the loader by name, then the whole input is written in one go and the loader is
 * closed. During those two calls the size-prepared signal compares the announced size with the
 * caller's limits and notes a refusal in a SizeCheck on decode_image's stack. The decoded picture
 * is given an alpha channel and copied out row by row.
 */
#include "platform/ImageDecode.h"
#include "common/GuardedCallbacks.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string>

namespace tourvane {

namespace {

struct SizeCheck {
    std::uint32_t max_side;
    std::uint64_t max_pixels;
    bool too_large{false};
};

// Called once the header is read, before the loader allocates the pixels: a size of 0 makes it stop.
void check_announced_size(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto& check = *static_cast<SizeCheck*>(data);
    // The product is taken in 64 bits: 65536 x 65536 is 4294967296, which would wrap to 0 in 32
    // bits and pass the pixel limit.
    if (width <= 0 || height <= 0 || std::uint32_t(width) > check.max_side ||
        std::uint32_t(height) > check.max_side ||
        std::uint64_t(width) * std::uint64_t(height) > check.max_pixels) {
        check.too_large = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

// The loader for the raster format the bytes begin with, or null. Only these formats are read: a vector
// image (SVG) is drawn, not read, and a small one can take minutes to draw.
char const* raster_format(std::vector<std::uint8_t> const& bytes) {
    // A negative entry in the prefix matches whatever byte stands there; input shorter than the
    // prefix does not match.
    auto starts_with = [&](std::initializer_list<int> prefix, std::size_t at = 0) {
        if (bytes.size() < at + prefix.size())
            return false;
        std::size_t index = at;
        for (int byte : prefix) {
            if (byte >= 0 && bytes[index] != std::uint8_t(byte))
                return false;
            ++index;
        }
        return true;
    };
    if (starts_with({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return "png";
    if (starts_with({0xFF, 0xD8, 0xFF}))
        return "jpeg";
    // The -1 lets both GIF87a and GIF89a through.
    if (starts_with({'G', 'I', 'F', '8', -1, 'a'}))
        return "gif";
    if (starts_with({'B', 'M'}))
        return "bmp";
    if (starts_with({0, 0, 1, 0}) || starts_with({0, 0, 2, 0}))
        return "ico";
    // TIFF files start with II or MM by byte order, so the 16-bit 42 ('*') that follows has its
    // zero byte second or first.
    if (starts_with({'I', 'I', '*', 0}) || starts_with({'M', 'M', 0, '*'}))
        return "tiff";
    return nullptr;
}

} // namespace

ErrorOr<DecodedImage> decode_image(std::vector<std::uint8_t> const& encoded, std::uint32_t max_side,
                                   std::uint64_t max_pixels) {
    auto const* format = raster_format(encoded);
    if (!format)
        return Error::with_kind("Image",
                                "unsupported image format: only PNG, JPEG, GIF, BMP, ICO and TIFF images "
                                "are read");
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type(format, &error);
    if (!loader)
        return Error::with_kind("Image", error ? error->message : "the image cannot be read");
    SizeCheck check{max_side, max_pixels};
    connect_guarded<void(GdkPixbufLoader*, int, int)>(
        loader, "size-prepared", [&check](GdkPixbufLoader* announced, int width, int height) {
            check_announced_size(announced, width, height, &check);
        });
    bool read = gdk_pixbuf_loader_write(loader, encoded.data(), encoded.size(), &error);
    // Closing also ends a loader that stopped early (its error, if any, is not the one to tell).
    g_autoptr(GError) close_error = nullptr;
    // Close stands first in the && so that it also runs after a failed write. That case gets its
    // own GError, because `error` is already set and GLib expects an empty one.
    read = gdk_pixbuf_loader_close(loader, read ? &error : &close_error) && read;
    // Tested before `read`, since a loader stopped by the size check may also report a failure,
    // with a less useful message.
    if (check.too_large)
        return Error::with_kind("Image", "the image is larger than " + std::to_string(max_side) +
                                             " pixels on a side or " + std::to_string(max_pixels) +
                                             " pixels in all");
    if (!read)
        return Error::with_kind("Image", error ? error->message : "the image cannot be read");
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!pixbuf)
        return Error::with_kind("Image", "the image cannot be read");
    // The loader keeps ownership of `pixbuf`; this makes a separate four-channel copy, and FALSE
    // means no colour is turned transparent.
    g_autoptr(GdkPixbuf) with_alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    if (!with_alpha || gdk_pixbuf_get_bits_per_sample(with_alpha) != 8)
        return Error::with_kind("Image", "unsupported pixel format");
    DecodedImage image;
    image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(with_alpha));
    image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(with_alpha));
    auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(with_alpha));
    guchar const* pixels = gdk_pixbuf_read_pixels(with_alpha);
    image.rgba.reserve(std::size_t(image.width) * image.height * 4);
    // Rows may be padded, so the source advances by the stride while only width * 4 bytes are
    // kept: a 3 x 2 image yields two runs of 12 bytes, 24 in all.
    for (std::uint32_t row = 0; row < image.height; ++row)
        image.rgba.insert(image.rgba.end(), pixels + row * stride,
                          pixels + row * stride + std::size_t(image.width) * 4);
    return image;
}

} // namespace tourvane
