/*
 * Decodes a request path once, then checks its segments and refuses dot segments.
 */
#include "http/CanonicalPath.h"

#include "http/Url.h"

namespace tv::http {

std::optional<std::string> canonicalPath(std::string_view encodedPath) {
    if (encodedPath.empty() || encodedPath.front() != '/')
        return std::nullopt;
    auto path = percentDecode(encodedPath, false);
    std::size_t start = 1;
    // For "/a/b", start runs 1, 3, 5; the last segment ends at the size, 4, which stops the loop.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view segment(path.data() + start, end - start);
        if (segment == "." || segment == "..")
            return std::nullopt;
        start = end + 1;
    }
    return path;
}

} // namespace tv::http
