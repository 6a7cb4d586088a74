/*
 * Answers GET and HEAD requests from a folder of built front-end files, read from disk each time.
 * servePublicPage filters the request and resolves the folder, then tries the file the path names,
 * and falls back to index.html for public page paths. Both ways end in fileResponse, which checks
 * where the file really lies. An empty result means the request is not answered here.
 */
#include "http/PublicPages.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

namespace tv::http {
namespace {

namespace fs = std::filesystem;

std::string contentType(const fs::path& file) {
    static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                             {".js", "text/javascript; charset=utf-8"},
                                                             {".mjs", "text/javascript; charset=utf-8"},
                                                             {".css", "text/css; charset=utf-8"},
                                                             {".json", "application/json"},
                                                             {".svg", "image/svg+xml"},
                                                             {".png", "image/png"},
                                                             {".jpg", "image/jpeg"},
                                                             {".ico", "image/x-icon"},
                                                             {".webp", "image/webp"},
                                                             {".woff2", "font/woff2"},
                                                             {".ttf", "font/ttf"},
                                                             {".wasm", "application/wasm"},
                                                             {".txt", "text/plain; charset=utf-8"},
                                                             {".webmanifest", "application/manifest+json"}};
    // The lookup is case-sensitive: ".PNG" gets the general binary type.
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

// Whether `inner` (canonical) lies inside `root` (canonical).
bool inside(const fs::path& root, const fs::path& inner) {
    // Compares whole path components, not characters: /srv/web does not contain /srv/web2/a, since
    // "web" differs from "web2".
    auto r = root.begin();
    auto i = inner.begin();
    for (; r != root.end(); ++r, ++i) {
        if (i == inner.end() || *r != *i)
            return false;
    }
    return true;
}

std::optional<Response> fileResponse(const fs::path& root, const fs::path& file, bool page) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    // Symbolic links are resolved before the check, so a link inside the folder that points out of
    // it is refused.
    const auto real = fs::canonical(file, ec);
    if (ec || !inside(root, real))
        return std::nullopt;
    std::ifstream in(real, std::ios::binary);
    if (!in)
        return std::nullopt;
    Response r;
    r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The type follows the resolved file's extension, not that of a link leading to it.
    r.set("Content-Type", contentType(real));
    // The page names its assets by content hash; the page itself must be read afresh.
    r.set("Cache-Control", page ? "no-cache" : "public, max-age=3600");
    r.set("X-Content-Type-Options", "nosniff");
    return r;
}

// The front end's public pages that links from outside open (mails, the sign-in page they lead to).
bool isPublicPage(const fs::path& relative) {
    static const std::set<std::string> pages = {"confirm", "advance-form",   "venues",
                                                "landing", "reset-password", "oauth-callback"};
    // The bare "/" leaves an empty relative path and counts as a public page.
    if (relative.empty())
        return true;
    // Only the first component counts, so /venues/verify is accepted through "venues".
    return pages.contains(relative.begin()->string());
}

} // namespace

std::optional<Response> servePublicPage(const Request& request, const std::string& folder) {
    if (folder.empty() || (request.method != "GET" && request.method != "HEAD"))
        return std::nullopt;
    if (request.path.empty() || request.path[0] != '/' || request.path.find('\0') != std::string::npos)
        return std::nullopt;
    std::error_code ec;
    const auto root = fs::canonical(folder, ec);
    if (ec)
        return std::nullopt;
    // The leading slash has to go: joining an absolute path to root would replace root altogether.
    const fs::path relative = fs::path(request.path).relative_path();
    // Looks at whole components, so a name such as "a..b" passes while ".." is refused.
    for (const auto& part : relative) {
        if (part == "..")
            return std::nullopt;
    }
    const auto name = relative.filename().string();
    // A path ending in a slash has an empty file name and goes straight to the page check.
    if (!relative.empty() && !name.empty()) {
        if (auto file = fileResponse(root, root / relative, name.ends_with(".html")))
            return file;
    }
    // A dot in the last component marks a file: a missing /venues/logo.png gives nothing, not the
    // HTML page.
    if (name.find('.') != std::string::npos || !isPublicPage(relative))
        return std::nullopt;
    return fileResponse(root, root / "index.html", true);
}

} // namespace tv::http
