#include "functions/builtin/OwnStorageLink.h"

#include "http/Url.h"
#include "storage/ObjectPath.h"

namespace tv::functions {

std::variant<OwnStorageLink, LinkRefused> parseOwnStorageLink(const std::string& link,
                                                              const std::string& publicUrl) {
    std::string base = publicUrl;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    const std::string prefix = base + "/storage/v1/object/sign/";
    if (base.empty() || link.compare(0, prefix.size(), prefix) != 0)
        return LinkRefused{"not a signed link of this server"};
    auto rest = std::string_view(link).substr(prefix.size());
    if (auto hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    auto question = rest.find('?');
    if (question == std::string_view::npos)
        return LinkRefused{"the link carries no token"};
    auto path = http::percentDecode(rest.substr(0, question), false);
    std::string token;
    for (const auto& [key, value] : http::parseQuery(rest.substr(question + 1))) {
        if (key == "token")
            token = value;
    }
    if (token.empty())
        return LinkRefused{"the link carries no token"};
    auto split = storage::splitBucketPath(path);
    if (auto* problem = std::get_if<storage::PathProblem>(&split))
        return LinkRefused{"bad object path: " + problem->message};
    auto& target = std::get<storage::BucketAndName>(split);
    return OwnStorageLink{std::move(target.bucket), std::move(target.name), std::move(token)};
}

} // namespace tv::functions
