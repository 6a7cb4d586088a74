// The content type of a file served from the embedded front end: from the bytes' signature
// first (a PNG is "image/png" whatever its name), else from the requested path's extension.
//
//     content_type_for("/assets/app.js", bytes)   // "text/javascript"
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tourvane {

std::string content_type_for(std::string_view requested_path, std::span<std::uint8_t const> bytes);

// The type recognised from a file signature (magic number), empty when none matches.
std::string_view content_type_from_signature(std::span<std::uint8_t const> bytes);

// The type for the text after the path's last "."; "text/html" for anything unknown.
std::string_view content_type_from_extension(std::string_view path);

} // namespace tourvane
