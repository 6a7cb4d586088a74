/*
 * Decides whether a page's origin may call the server and writes the matching CORS headers. Both
 * addCorsHeaders and preflight put the Origin header through originAllowed; a missing or refused
 * origin gets none of these headers, so the browser keeps the answer from the page.
 */
#include "http/Cors.h"

#include <algorithm>
#include <cctype>

namespace tv::http {
namespace {
bool localHostWithPort(const std::string& origin, const std::string& prefix) {
    if (origin == prefix)
        return true;
    // The colon must follow the prefix directly, so a longer host name that merely begins with
    // localhost is refused.
    if (origin.rfind(prefix + ":", 0) != 0)
        return false;
    auto port = origin.substr(prefix.size() + 1);
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); });
}
} // namespace

bool originAllowed(const std::string& origin, const std::vector<std::string>& configured) {
    if (origin == "tourvane://localhost")
        return true;
    if (localHostWithPort(origin, "http://localhost") || localHostWithPort(origin, "http://127.0.0.1"))
        return true;
    // An exact comparison: a configured entry with a trailing slash or other letter case does not
    // match.
    return std::find(configured.begin(), configured.end(), origin) != configured.end();
}

void addCorsHeaders(const Request& request, Response& response, const std::vector<std::string>& configured) {
    const auto* origin = request.header("origin");
    if (!origin || !originAllowed(*origin, configured))
        return;
    // Browsers reject "*" together with credentials, so the origin itself is echoed, and Vary
    // keeps caches from reusing the answer for another origin.
    response.set("Access-Control-Allow-Origin", *origin);
    response.set("Vary", "Origin");
    response.set("Access-Control-Allow-Credentials", "true");
    response.set("Access-Control-Expose-Headers",
                 "Content-Range, Content-Location, Location, X-Supabase-Api-Version");
}

Response preflight(const Request& request, const std::vector<std::string>& configured) {
    Response response;
    response.status = 204;
    const auto* origin = request.header("origin");
    if (!origin || !originAllowed(*origin, configured))
        return response;
    // Response::set appends, so adding these again to the same response would duplicate them.
    addCorsHeaders(request, response, configured);
    response.set("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
    // Every header the client sends is allowed: echo what the browser asks for.
    const auto* asked = request.header("access-control-request-headers");
    response.set("Access-Control-Allow-Headers", asked && !asked->empty() ? *asked : "*");
    response.set("Access-Control-Max-Age", "86400");
    return response;
}

} // namespace tv::http
