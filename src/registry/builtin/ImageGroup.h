// The built-in `image` group: images held as resources of the calling web view.
//
//     new        {rgba, width, height} -> rid      (rgba: width * height * 4 bytes)
//     from_bytes {bytes}               -> rid      (an encoded PNG, JPEG, ...; read off the main thread)
//     rgba       {rid}                 -> the pixels as raw bytes
//     size       {rid}                 -> {"width":..,"height":..}
//
// `from_path` is declined: it would let a page read any image file outside the file scope.
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"
#include "registry/builtin/ResourceTable.h"

namespace tourvane {

class ImageResource final : public Resource {
public:
    ImageResource(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba)
        : m_width(width), m_height(height), m_rgba(std::move(rgba)) {}
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    std::vector<std::uint8_t> const& rgba() const { return m_rgba; }
    std::size_t kept_bytes() const override { return m_rgba.capacity(); }

private:
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::vector<std::uint8_t> m_rgba;
};

class ImageGroup final : public NativeService, public CommandHandler {
public:
    explicit ImageGroup(std::shared_ptr<ResourceTables> tables) : m_tables(std::move(tables)) {}

    std::string_view name() const override { return "image"; }
    bool handle_command(InvokeCall const&) override;

    // Largest side accepted, so that width * height * 4 stays far from overflowing.
    static constexpr std::uint32_t max_side = 16384;
    // 128 MiB of RGBA pixels, and the encoded bytes a decode takes.
    static constexpr std::uint64_t max_pixels = std::uint64_t(1) << 25;
    static constexpr std::size_t max_encoded_bytes = 64 * 1024 * 1024;
    // Images read one after the other away from the main thread; beyond this many waiting, refused.
    static constexpr std::size_t max_waiting_decodes = 8;

    struct NewArguments {
        std::vector<std::uint8_t> rgba;
        std::uint32_t width;
        std::uint32_t height;
        static ErrorOr<NewArguments> decode(ArgumentReader&);
    };
    struct BytesArguments {
        std::vector<std::uint8_t> bytes;
        static ErrorOr<BytesArguments> decode(ArgumentReader&);
    };
    struct RidArgument {
        std::uint32_t rid;
        static ErrorOr<RidArgument> decode(ArgumentReader&);
    };

    void create(InvokeCall const&, NewArguments);
    void from_bytes(InvokeCall const&, BytesArguments);
    void rgba(InvokeCall const&, RidArgument);
    void size(InvokeCall const&, RidArgument);

private:
    std::shared_ptr<ImageResource> image_for(InvokeCall const&, std::uint32_t rid) const;
    std::shared_ptr<ResourceTables> m_tables;
};

} // namespace tourvane
