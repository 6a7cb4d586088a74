#pragma once
// The content types stored files keep and the way they are served. Files
// are opened from this server's own address, so a type a browser would run
// (HTML, scripts, SVG and other XML documents) must never execute there.
//
//   storedContentType("image/png")                  -> "image/png"
//   storedContentType("text/html")                  -> "application/octet-stream"
//   storedContentType("application/pdf;,text/html") -> "application/pdf"
//   storedContentType("text/plain\nSet-Cookie: x")  -> "application/octet-stream"
//   mayRunInBrowser("image/svg+xml")                -> true
#include <string>
#include <string_view>

namespace tv::storage {

// A type from the allow-list of documents, pictures, sound, video and
// archives (its lower-case base, every parameter dropped); anything else,
// or anything with a control character, is application/octet-stream.
std::string storedContentType(std::string_view raw);

// Whether a browser opening the type could run script or markup.
bool mayRunInBrowser(std::string_view contentType);

} // namespace tv::storage
