/*
 * Turns an address of this server's storage into bucket, object name and token by comparing text,
 * with no request made. The three parsers form a chain from widest to narrowest: the public form
 * is tried first, then the authenticated one, then the signed one, and each passes on what lacks
 * its prefix. All of them end in objectOf, which decodes and splits the path.
 */
#include "functions/builtin/OwnStorageLink.h"

#include "http/Url.h"
#include "storage/ObjectPath.h"

namespace tv::functions {

namespace {

std::string storagePrefix(const std::string& publicUrl, const char* form) {
    std::string base = publicUrl;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base.empty() ? std::string() : base + "/storage/v1/object/" + form + "/";
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// Decoding comes before splitting, so the path rules are applied to the name as it will be used,
// not to its escaped spelling.
std::variant<OwnStorageLink, LinkRefused> objectOf(std::string_view encodedPath, std::string token) {
    auto path = http::percentDecode(encodedPath, false);
    auto split = storage::splitBucketPath(path);
    if (auto* problem = std::get_if<storage::PathProblem>(&split))
        return LinkRefused{"bad object path: " + problem->message};
    auto& target = std::get<storage::BucketAndName>(split);
    return OwnStorageLink{std::move(target.bucket), std::move(target.name), std::move(token)};
}

} // namespace

std::variant<OwnStorageLink, LinkRefused> parseOwnStorageLink(const std::string& link,
                                                              const std::string& publicUrl) {
    const std::string prefix = storagePrefix(publicUrl, "sign");
    if (!startsWith(link, prefix))
        return LinkRefused{"not a signed link of this server"};
    auto rest = std::string_view(link).substr(prefix.size());
    // The fragment goes first, so a '?' behind a '#' is not taken for the start of the query.
    if (auto hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    auto question = rest.find('?');
    if (question == std::string_view::npos)
        return LinkRefused{"the link carries no token"};
    std::string token;
    // The last token wins when the key is repeated: "token=a&token=b" gives b, and an empty last
    // one is refused below.
    for (const auto& [key, value] : http::parseQuery(rest.substr(question + 1))) {
        if (key == "token")
            token = value;
    }
    if (token.empty())
        return LinkRefused{"the link carries no token"};
    return objectOf(rest.substr(0, question), std::move(token));
}

std::variant<OwnStorageLink, LinkRefused> parseOwnStorageAddress(const std::string& address,
                                                                 const std::string& publicUrl) {
    const std::string prefix = storagePrefix(publicUrl, "authenticated");
    if (!startsWith(address, prefix))
        return parseOwnStorageLink(address, publicUrl);
    auto rest = std::string_view(address).substr(prefix.size());
    if (rest.find_first_of("?#") != std::string_view::npos)
        return LinkRefused{"an authenticated address carries no query"};
    return objectOf(rest, {});
}

std::variant<OwnStorageLink, LinkRefused> parseOwnObjectAddress(const std::string& address,
                                                                const std::string& publicUrl) {
    const std::string prefix = storagePrefix(publicUrl, "public");
    if (!startsWith(address, prefix))
        return parseOwnStorageAddress(address, publicUrl);
    auto rest = std::string_view(address).substr(prefix.size());
    // Without '?' or '#' the search gives npos and substr keeps all of rest.
    return objectOf(rest.substr(0, rest.find_first_of("?#")), {});
}

} // namespace tv::functions
