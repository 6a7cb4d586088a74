#include "auth/RedirectTarget.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "http/CanonicalPath.h"

namespace tv::auth {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

int defaultPort(const std::string& scheme) {
    if (scheme == "http")
        return 80;
    if (scheme == "https")
        return 443;
    return -1;
}

// Local development hosts accept any port.
bool localDevelopmentHost(const AddressParts& address) {
    return address.scheme == "http" && (address.host == "localhost" || address.host == "127.0.0.1");
}

// The paths this server answers itself: its protocols and the pages it builds from stored data.
// A session handed to one of them would reach whatever a user stored there, so no link lands on
// them, whichever host the address names (a proxy may give this server any name).
constexpr const char* kServerPaths[] = {"/auth/",     "/rest/",     "/storage/", "/functions/",
                                        "/realtime/", "/calendar/", "/share/"};

constexpr const char* kEscapedSeparators[] = {"%2e", "%2f", "%5c"};

bool serverPath(const std::string& path) {
    const auto folded = lower(path);
    return std::any_of(std::begin(kServerPaths), std::end(kServerPaths), [&](const char* prefix) {
        const std::string_view p(prefix);
        return folded.compare(0, p.size(), p) == 0 || folded + "/" == p;
    });
}

// Escaped dots, slashes or backslashes read one way in a browser and another here; a page of the front
// end needs none of them.
bool escapedSeparator(const std::string& path) {
    const auto folded = lower(path);
    return std::any_of(std::begin(kEscapedSeparators), std::end(kEscapedSeparators),
                       [&](const char* escaped) { return folded.find(escaped) != std::string::npos; });
}

} // namespace

std::optional<AddressParts> parseAddress(const std::string& address) {
    if (std::any_of(address.begin(), address.end(),
                    [](unsigned char c) { return c <= 0x20 || c == 0x7f || c == '\\'; }))
        return std::nullopt;
    auto schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::nullopt;
    AddressParts parts;
    parts.scheme = lower(address.substr(0, schemeEnd));
    if (!std::isalpha(static_cast<unsigned char>(parts.scheme[0])) ||
        !std::all_of(parts.scheme.begin(), parts.scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
        return std::nullopt;
    auto authorityStart = schemeEnd + 3;
    auto authorityEnd = address.find_first_of("/?#", authorityStart);
    std::string authority =
        address.substr(authorityStart,
                       authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    if (authority.empty() || authority.find('@') != std::string::npos)
        return std::nullopt;
    std::string portText;
    if (authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        parts.host = lower(authority.substr(0, close + 1));
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return std::nullopt;
            portText = authority.substr(close + 2);
        }
    } else {
        auto colon = authority.find(':');
        parts.host = lower(authority.substr(0, colon));
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
    }
    if (parts.host.empty())
        return std::nullopt;
    if (!portText.empty()) {
        if (!allDigits(portText))
            return std::nullopt;
        parts.port = std::stoi(portText);
    } else {
        parts.port = defaultPort(parts.scheme);
    }
    if (authorityEnd != std::string::npos && address[authorityEnd] == '/') {
        auto pathEnd = address.find_first_of("?#", authorityEnd);
        parts.path = address.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos
                                                                               : pathEnd - authorityEnd);
    }
    if (parts.path.empty())
        parts.path.push_back('/');
    return parts;
}

bool withinBase(const AddressParts& address, const AddressParts& base) {
    if (address.scheme != base.scheme || address.host != base.host || address.port != base.port)
        return false;
    const auto& path = address.path;
    const auto& prefix = base.path;
    if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return false;
    // At a segment boundary: "/reset" admits "/reset/x", not "/resetx".
    return path.size() == prefix.size() || prefix.back() == '/' || path[prefix.size()] == '/';
}

std::string safeRedirect(const std::string& requested, const std::string& siteUrl,
                         const std::vector<std::string>& allowedOrigins) {
    if (requested.empty())
        return siteUrl;
    auto address = parseAddress(requested);
    if (!address || escapedSeparator(address->path))
        return siteUrl;
    // Decided on the path as this server routes it: "/%73torage/…" is "/storage/…" here, and a path
    // with dot segments has no single reading.
    const auto routed = http::canonicalPath(address->path);
    if (!routed || serverPath(*routed))
        return siteUrl;
    if (localDevelopmentHost(*address))
        return requested;
    std::vector<std::string> bases = allowedOrigins;
    bases.push_back(siteUrl);
    bases.push_back("tourvane://localhost/");
    for (const auto& text : bases) {
        auto base = parseAddress(text);
        if (base && withinBase(*address, *base))
            return requested;
    }
    return siteUrl;
}

} // namespace tv::auth
