#pragma once
// The address a request comes from, for per-client limits and the session
// record. The peer's own address, unless the peer is one of the configured
// trusted proxies: then the nearest address in X-Forwarded-For that is not a
// trusted proxy. A client cannot pick its own address by sending the header
// straight to the server.
#include <string>
#include <vector>

#include "http/Message.h"

namespace tv::http {

// "::ffff:192.0.2.1" and "192.0.2.1" are the same IPv4 peer: the latter.
std::string plainAddress(std::string address);
// Whether the address is one of the trusted proxies.
bool trusted(const std::string& address, const std::vector<std::string>& proxies);

std::string clientAddress(const Request& request, const std::vector<std::string>& trustedProxies);

} // namespace tv::http
