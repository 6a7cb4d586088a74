#pragma once
// The one reading of a request path that this server routes on, and that every
// rule about where an address leads decides on (the mailed-link redirect rule):
// a rule that read the path as written while the router read it decoded would
// let "/%73torage/…" pass a rule that refuses "/storage/…".
//
// The path is percent-decoded once; a path that has no single reading is
// refused: one that does not start with "/", or holds a "." or ".." segment
// once decoded (a browser resolves "/a/%2e%2e/b" to "/b", a file path would
// climb). Nothing else is changed: repeated slashes and case stay, so the
// router's prefixes see exactly what a handler sees.
//
//   canonicalPath("/%73torage/v1/object/x") == "/storage/v1/object/x"
//   canonicalPath("/confirm/%2e%2e/storage/v1") == std::nullopt
#include <optional>
#include <string>
#include <string_view>

namespace tv::http {

std::optional<std::string> canonicalPath(std::string_view encodedPath);

} // namespace tv::http
