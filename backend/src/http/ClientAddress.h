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

std::string clientAddress(const Request& request, const std::vector<std::string>& trustedProxies);

} // namespace tv::http
