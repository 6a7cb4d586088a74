/*
 * Picks a content type in three steps: an ".svg" path is decided by name, then the leading bytes
 * are compared with a table of signatures, and last the path's extension is looked up. The first
 * step that gives an answer ends the search, and the extension step has "text/html" as its
 * default, so the result is not empty. Both tables are constant and the functions keep no state.
 */
#include "app/ContentType.h"

#include <array>
#include <cstring>

namespace tourvane {

namespace {

struct Signature {
    std::size_t offset;
    // A view carries its length, so magics with zero bytes compare in full. Built from a plain C
    // string, "\x00\x00\x01\x00" would have length 0 and match any input.
    std::string_view magic;
    std::string_view content_type;
};

using namespace std::string_view_literals;

// Common formats a front end ships or a page may fetch; checked in order, first match wins.
constexpr std::array s_signatures{
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{8, "WEBP"sv, "image/webp"},
    Signature{0, "BM"sv, "image/bmp"},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{4, "ftypavif"sv, "image/avif"},
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1f\x8b"sv, "application/gzip"},
    Signature{0,
              "\x7f"
              "ELF"sv,
              "application/x-executable"},
    Signature{0, "\0asm"sv, "application/wasm"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "OTTO"sv, "font/otf"},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{8, "WAVE"sv, "audio/x-wav"},
    Signature{0, "fLaC"sv, "audio/x-flac"},
    Signature{4, "ftyp"sv, "video/mp4"},
    Signature{0, "\x1a\x45\xdf\xa3"sv, "video/webm"},
};

// The size check comes first so that memcmp stays inside the buffer: "WEBP" at offset 8 needs at
// least 8 + 4 = 12 bytes, and shorter input simply doesn't match.
bool matches(std::span<std::uint8_t const> bytes, Signature const& signature) {
    if (bytes.size() < signature.offset + signature.magic.size())
        return false;
    return std::memcmp(bytes.data() + signature.offset, signature.magic.data(), signature.magic.size()) == 0;
}

} // namespace

// Table order matters where one magic begins with another: "ftypavif" stands before "ftyp",
// otherwise an AVIF image would be reported as "video/mp4". The returned view points at a literal
// and so outlives `bytes`.
std::string_view content_type_from_signature(std::span<std::uint8_t const> bytes) {
    for (auto const& signature : s_signatures) {
        // RIFF containers (WebP, WAVE) must also start with "RIFF".
        if ((signature.magic == "WEBP" || signature.magic == "WAVE") && !matches(bytes, {0, "RIFF", {}}))
            continue;
        if (matches(bytes, signature))
            return signature.content_type;
    }
    return {};
}

std::string_view content_type_from_extension(std::string_view path) {
    // Searches the whole path, not just its last segment: "v1.2/readme" gives the extension
    // "2/readme", which matches nothing and ends as "text/html".
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return "text/html";
    auto extension = path.substr(dot + 1);
    struct Mapping {
        std::string_view extension;
        std::string_view content_type;
    };
    static constexpr std::array s_extensions{
        Mapping{"css", "text/css"},
        Mapping{"less", "text/css"},
        Mapping{"sass", "text/css"},
        Mapping{"styl", "text/css"},
        Mapping{"csv", "text/csv"},
        Mapping{"html", "text/html"},
        Mapping{"ico", "image/vnd.microsoft.icon"},
        Mapping{"js", "text/javascript"},
        Mapping{"mjs", "text/javascript"},
        Mapping{"json", "application/json"},
        Mapping{"jsonld", "application/ld+json"},
        Mapping{"mp4", "video/mp4"},
        Mapping{"bin", "application/octet-stream"},
        Mapping{"rtf", "application/rtf"},
        Mapping{"svg", "image/svg+xml"},
        Mapping{"txt", "text/plain"},
    };
    for (auto const& mapping : s_extensions) {
        // The comparison is exact and case-sensitive, so a new mapping needs its extension in
        // lower case and without the dot.
        if (mapping.extension == extension)
            return mapping.content_type;
    }
    return "text/html";
}

std::string content_type_for(std::string_view requested_path, std::span<std::uint8_t const> bytes) {
    // SVG is text, so no signature would find it; its extension decides at once.
    if (requested_path.ends_with(".svg"))
        return "image/svg+xml";
    // Bytes outrank the name: PNG data requested as "icon.js" gives "image/png", while script text
    // matches no signature and gets "text/javascript" from its extension.
    auto from_signature = content_type_from_signature(bytes);
    if (!from_signature.empty() && from_signature != "text/plain")
        return std::string(from_signature);
    return std::string(content_type_from_extension(requested_path));
}

} // namespace tourvane
