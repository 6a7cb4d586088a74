/*
 * Reduces a claimed content type to one from a fixed list, and tells which types a browser might
 * run. Both functions cut the parameters at the first semicolon and compare the rest through
 * lowerTrimmed, so case and outer blanks do not matter.
 */
#include "storage/ContentType.h"

#include <algorithm>
#include <iterator>

namespace tv::storage {
namespace {

constexpr std::string_view kFallback = "application/octet-stream";

// Entries are compared with a lower-case base without parameters, so a new one must be written
// that way or it will never match.
constexpr std::string_view kAllowed[] = {
    "application/pdf",
    "application/json",
    "application/zip",
    "application/msword",
    "application/rtf",
    "application/vnd.ms-excel",
    "application/vnd.ms-powerpoint",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.presentation",
    "application/vnd.apple.pages",
    "application/vnd.apple.numbers",
    "application/vnd.apple.keynote",
    "application/octet-stream",
    "image/png",
    "image/jpeg",
    "image/gif",
    "image/webp",
    "image/heic",
    "image/heif",
    "image/tiff",
    "image/bmp",
    "text/plain",
    "text/csv",
    "text/calendar",
    "audio/mpeg",
    "audio/mp4",
    "audio/wav",
    "audio/x-wav",
    "audio/aac",
    "video/mp4",
    "video/quicktime",
    "video/webm",
    "application/x-zip-compressed",
};

std::string lowerTrimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::string out(text);
    // tolower needs a value in the unsigned char range; a negative char would be undefined
    // behaviour.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

std::string storedContentType(std::string_view raw) {
    if (raw.size() > 255)
        return std::string(kFallback);
    // The whole value is checked, parameters included, before anything is cut off. Tabs and bytes
    // outside ASCII also lead to the fallback.
    for (unsigned char c : raw)
        if (c < 0x20 || c > 0x7e)
            return std::string(kFallback);
    // Without a semicolon find gives npos and substr keeps the whole text. "Image/PNG; q=1"
    // becomes "image/png", which is on the list.
    const auto base = lowerTrimmed(raw.substr(0, raw.find(';')));
    if (std::find(std::begin(kAllowed), std::end(kAllowed), base) == std::end(kAllowed))
        return std::string(kFallback);
    return base;
}

bool mayRunInBrowser(std::string_view contentType) {
    const auto base = lowerTrimmed(contentType.substr(0, contentType.find(';')));
    // The substring tests catch whole families, such as application/xhtml+xml and text/javascript;
    // the exact comparisons add types that contain none of the three words.
    return base.find("html") != std::string::npos || base.find("xml") != std::string::npos ||
           base.find("script") != std::string::npos || base == "image/svg+xml" || base == "text/xsl" ||
           base == "application/x-shockwave-flash" || base == "text/vtt" || base == "text/cache-manifest";
}

} // namespace tv::storage
