#include "platform/ImageDecode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace tourvane {

ErrorOr<DecodedImage> decode_image(std::vector<std::uint8_t> const& encoded) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    g_autoptr(GError) error = nullptr;
    if (!gdk_pixbuf_loader_write(loader, encoded.data(), encoded.size(), &error) ||
        !gdk_pixbuf_loader_close(loader, &error))
        return Error::with_kind("Image", error ? error->message : "the image cannot be read");
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!pixbuf)
        return Error::with_kind("Image", "the image cannot be read");
    g_autoptr(GdkPixbuf) with_alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    if (!with_alpha || gdk_pixbuf_get_bits_per_sample(with_alpha) != 8)
        return Error::with_kind("Image", "unsupported pixel format");
    DecodedImage image;
    image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(with_alpha));
    image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(with_alpha));
    auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(with_alpha));
    guchar const* pixels = gdk_pixbuf_read_pixels(with_alpha);
    image.rgba.reserve(std::size_t(image.width) * image.height * 4);
    for (std::uint32_t row = 0; row < image.height; ++row)
        image.rgba.insert(image.rgba.end(), pixels + row * stride,
                          pixels + row * stride + std::size_t(image.width) * 4);
    return image;
}

} // namespace tourvane
