/*
 * Makes images from plain pixels or encoded bytes, stores them in the calling web view's resource
 * table and answers with an id, which rgba and size later look up. Plain pixels are checked while
 * the arguments are decoded and stored at once. Encoded bytes go to a worker thread, which decodes
 * them under the same size limits and settles the call itself.
 */
#include "registry/builtin/ImageGroup.h"

#include "platform/ImageDecode.h"
#include "services/common/Tasks.h"

namespace tourvane {

static CommandTable<ImageGroup> const s_image_commands{
    command("new", &ImageGroup::create),
    command("from_bytes", &ImageGroup::from_bytes),
    command("rgba", &ImageGroup::rgba),
    command("size", &ImageGroup::size),
};

bool ImageGroup::handle_command(InvokeCall const& call) {
    return s_image_commands.dispatch(*this, call);
}

namespace {

ErrorOr<std::uint32_t> required_u32(ArgumentReader& reader, char const* key) {
    auto value = TRY(reader.optional_u32(key));
    // Tests presence, not zero: a width of 0 passes here and is refused by NewArguments::decode.
    if (!value)
        return reader.invalid(key, "command " + reader.call().command + " missing required key " + key);
    return *value;
}

// A byte list: a JSON array of numbers 0 to 255, or the raw body itself.
ErrorOr<std::vector<std::uint8_t>> byte_list(ArgumentReader& reader, char const* key) {
    auto list = TRY(reader.array(key));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(list.size());
    for (auto const& entry : list) {
        // The type is tested first because get would throw on a string. A number written as 3.0 is
        // not an integer and is refused; one too large for 64 signed bits turns negative and fails
        // the lower bound.
        if (!entry.is_number_integer() || entry.get<std::int64_t>() < 0 || entry.get<std::int64_t>() > 255)
            return reader.invalid(key, "expected a list of bytes (0 to 255)");
        bytes.push_back(static_cast<std::uint8_t>(entry.get<std::int64_t>()));
    }
    return bytes;
}

} // namespace

ErrorOr<ImageGroup::NewArguments> ImageGroup::NewArguments::decode(ArgumentReader& reader) {
    auto rgba = TRY(byte_list(reader, "rgba"));
    auto width = TRY(required_u32(reader, "width"));
    auto height = TRY(required_u32(reader, "height"));
    // Both limits are needed: 16384 x 16384 passes the side check but has 268435456 pixels. 16384
    // x 2048 is exactly max_pixels and is accepted. A bad height is reported under width too.
    if (width == 0 || height == 0 || width > max_side || height > max_side ||
        std::uint64_t(width) * height > max_pixels)
        return reader.invalid("width", "the image must be 1 to " + std::to_string(max_side) +
                                           " pixels on each side and " + std::to_string(max_pixels) +
                                           " pixels in all");
    // Comes after the limits, so the product is at most 134217728 bytes. A 1 x 1 image needs
    // exactly 4.
    if (rgba.size() != std::size_t(width) * height * 4)
        return reader.invalid("rgba", "expected " + std::to_string(std::size_t(width) * height * 4) +
                                          " bytes (width * height * 4), got " + std::to_string(rgba.size()));
    return NewArguments{std::move(rgba), width, height};
}

ErrorOr<ImageGroup::BytesArguments> ImageGroup::BytesArguments::decode(ArgumentReader& reader) {
    // A raw body is the image itself, with no key to look up; it is copied, since the call keeps
    // its body.
    if (auto const* raw = std::get_if<Bytes>(&reader.call().body))
        return BytesArguments{*raw};
    return BytesArguments{TRY(byte_list(reader, "bytes"))};
}

ErrorOr<ImageGroup::RidArgument> ImageGroup::RidArgument::decode(ArgumentReader& reader) {
    return RidArgument{TRY(required_u32(reader, "rid"))};
}

// Null both for an id that is not found for this caller and for one that names another kind of
// resource, so callers need a single check. The returned pointer keeps the pixels alive while the
// caller reads them, even if the resource is closed meanwhile.
std::shared_ptr<ImageResource> ImageGroup::image_for(InvokeCall const& call, std::uint32_t rid) const {
    return std::dynamic_pointer_cast<ImageResource>(
        m_tables->look_up(rid, {call.window_label, call.webview_label}));
}

void ImageGroup::create(InvokeCall const& call, NewArguments arguments) {
    auto image =
        std::make_shared<ImageResource>(arguments.width, arguments.height, std::move(arguments.rgba));
    call.settle(m_tables->for_webview(call.webview_label).add(std::move(image)));
}

void ImageGroup::from_bytes(InvokeCall const& call, BytesArguments arguments) {
    // Checked before queueing, so the 8 waiting jobs hold at most 512 MiB of encoded bytes between
    // them.
    if (arguments.bytes.size() > max_encoded_bytes)
        return call.reject("the image is larger than " + std::to_string(max_encoded_bytes) + " bytes");
    // Decoding takes as long as the image makes it: never on the thread that delivers calls.
    static SerialWorker s_decoder("image-decode", max_waiting_decodes);
    // The job owns all it uses: a copy of the call, a share of the tables and the moved bytes. It
    // does not capture this, so the group may be gone by the time it runs. The worker is static
    // and so shared by all ImageGroup objects.
    bool queued = s_decoder.try_run([call, tables = m_tables, bytes = std::move(arguments.bytes)] {
        auto decoded = decode_image(bytes, max_side, max_pixels);
        if (decoded.is_error())
            return call.reject(decoded.error().message());
        auto& image = decoded.value();
        call.settle(
            tables->for_webview(call.webview_label)
                .add(std::make_shared<ImageResource>(image.width, image.height, std::move(image.rgba))));
    });
    // A refused job does not run and so cannot settle the call; without this answer the page would
    // wait for ever.
    if (!queued)
        call.reject("too many images are waiting to be read; try again later");
}

void ImageGroup::rgba(InvokeCall const& call, RidArgument argument) {
    auto image = image_for(call, argument.rid);
    if (!image)
        return call.reject("The resource id " + std::to_string(argument.rid) + " is invalid.");
    call.resolve_bytes(image->rgba());
}

void ImageGroup::size(InvokeCall const& call, RidArgument argument) {
    auto image = image_for(call, argument.rid);
    if (!image)
        return call.reject("The resource id " + std::to_string(argument.rid) + " is invalid.");
    // Put together by hand, which works because both values are plain numbers and need no
    // escaping.
    call.resolve_text("{\"width\":" + std::to_string(image->width()) +
                      ",\"height\":" + std::to_string(image->height()) + "}");
}

} // namespace tourvane
