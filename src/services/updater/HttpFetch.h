// A small HTTPS client for the updater (libcurl). Proxies come only from the environment
// (HTTP_PROXY, HTTPS_PROXY, ALL_PROXY, NO_PROXY), which libcurl reads itself.
//
//     auto response = TRY(http_get(address, { .headers = { "Accept: application/json" } }));
#pragma once

#include "common/ErrorOr.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tourvane {

struct HttpOptions {
    std::vector<std::string> headers;
    std::string user_agent;
    long timeout_seconds{0};
    bool accept_invalid_certificates{false};
    bool accept_invalid_hostnames{false};
    // Called once before the first chunk with the announced length, then for every chunk.
    std::function<void(std::optional<std::uint64_t> content_length)> on_start;
    std::function<void(std::size_t chunk_length)> on_chunk;
};

struct HttpResponse {
    long status{0};
    std::vector<std::uint8_t> body;
};

ErrorOr<HttpResponse> http_get(std::string const& address, HttpOptions const&);

} // namespace tourvane
