/*
 * Turns an address on the application scheme into a response from the embedded files.
 * requested_asset_path reduces the address to a decoded path, and answer_application_request tries
 * that path and its fallbacks in turn until one can be read. An address of another origin becomes
 * an empty path and so gets the application page. Only when index.html cannot be read either is
 * the answer an error.
 */
#include "app/AppSchemeHandler.h"

#include "app/ContentType.h"

#include <array>

namespace tourvane {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it stays as it is. Escapes are decoded once: "%252F"
        // gives "%2F", not "/".
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return bytes;
}

// Replaces every byte sequence that is not valid UTF-8 with U+FFFD.
std::string valid_utf8(std::string const& bytes) {
    static constexpr char const replacement[] = "\xef\xbf\xbd";
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xe  ? 3
                             : (lead >> 3) == 0x1e ? 4
                                                   : 0;
        // The length test comes first, so a sequence cut off at the end is refused before its
        // missing bytes are read.
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xc0) == 0x80;
        if (valid && length > 1) {
            // Reject overlong forms, surrogates and values past U+10FFFF.
            auto second = static_cast<unsigned char>(bytes[i + 1]);
            if ((length == 2 && lead < 0xc2) || (length == 3 && lead == 0xe0 && second < 0xa0) ||
                (length == 3 && lead == 0xed && second >= 0xa0) ||
                (length == 4 && lead == 0xf0 && second < 0x90) ||
                (length == 4 && (lead > 0xf4 || (lead == 0xf4 && second >= 0x90))))
                valid = false;
        }
        if (!valid) {
            out += replacement;
            // Only one byte is skipped, so ED A0 80 yields three replacement characters: one for
            // the surrogate's lead and two for the stray continuation bytes.
            ++i;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}

} // namespace

std::string application_address(std::string const& page) {
    return std::string(s_application_origin) + "/" + (page.starts_with('/') ? page.substr(1) : page);
}

std::string requested_asset_path(std::string const& address) {
    std::string_view rest = address;
    // Cutting before decoding keeps an escaped "?" (%3F) as part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string_view origin = s_application_origin;
    if (!rest.starts_with(origin) || (rest.size() > origin.size() && rest[origin.size()] != '/'))
        return {};
    rest.remove_prefix(origin.size());
    // The trailing slash goes before decoding and the leading one after it, so "/%2Fetc" becomes
    // "//etc" and then "/etc".
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    std::string path = valid_utf8(percent_decode(rest));
    if (path.starts_with('/'))
        path.erase(0, 1);
    return path;
}

SchemeResponse answer_application_request(FrontEndFiles const& files, std::string const& address) {
    std::string path = requested_asset_path(address);
    if (path.empty())
        path = "index.html";
    std::array candidates{path, path + ".html", path + "/index.html", std::string("index.html")};
    for (auto const& candidate : candidates) {
        auto bytes = files.lookup(candidate);
        if (!bytes)
            continue;
        SchemeResponse response;
        response.status = 200;
        // The type follows the requested path, not the candidate that matched: a missing
        // "favicon.svg" is answered with the page's bytes as image/svg+xml. It is worked out
        // before the bytes are moved away.
        response.content_type = content_type_for(path, *bytes);
        response.headers.emplace_back("Access-Control-Allow-Origin", s_application_origin);
        response.body = std::move(*bytes);
        return response;
    }
    std::string message = "asset not found: " + path;
    return {500,
            "text/plain",
            {{"Access-Control-Allow-Origin", s_application_origin}},
            {message.begin(), message.end()}};
}

} // namespace tourvane
