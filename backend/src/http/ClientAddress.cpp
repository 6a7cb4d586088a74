#include "http/ClientAddress.h"

#include <algorithm>
#include <sstream>

namespace tv::http {

std::string plainAddress(std::string address) {
    const std::string mapped = "::ffff:";
    // The dot is required because only the dotted form leaves a plain IPv4 address once the prefix
    // is cut.
    if (address.rfind(mapped, 0) == 0 && address.find('.') != std::string::npos)
        address.erase(0, mapped.size());
    return address;
}

bool trusted(const std::string& address, const std::vector<std::string>& proxies) {
    auto plain = plainAddress(address);
    return std::any_of(proxies.begin(), proxies.end(),
                       [&](const std::string& proxy) { return plainAddress(proxy) == plain; });
}

namespace {

std::string trim(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::string clientAddress(const Request& request, const std::vector<std::string>& trustedProxies) {
    std::string peer = plainAddress(request.remoteAddress);
    const auto* forwarded = request.header("x-forwarded-for");
    if (!forwarded || !trusted(peer, trustedProxies))
        return peer;
    std::vector<std::string> hops;
    std::stringstream stream(*forwarded);
    std::string hop;
    while (std::getline(stream, hop, ','))
        if (auto address = trim(hop); !address.empty())
            hops.push_back(plainAddress(address));
    // From the nearest hop outwards, the first address no trusted proxy holds.
    for (auto it = hops.rbegin(); it != hops.rend(); ++it)
        if (!trusted(*it, trustedProxies))
            return *it;
    // Reached when each hop is a proxy: the farthest one is taken, or the peer if the header held
    // no address.
    return hops.empty() ? peer : hops.front();
}

} // namespace tv::http
