// A small HTTPS client for the updater (libcurl). Proxies come only from the environment
// (HTTP_PROXY, HTTPS_PROXY, ALL_PROXY, NO_PROXY), which libcurl reads itself.
//
// Every request is bounded: in size (max_body_bytes), in time without progress (stall_seconds) and,
// when asked, in time overall.
//
//     auto response = TRY(http_get(address, { .headers = { "Accept: application/json" } }));
#pragma once

#include "common/ErrorOr.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tourvane {

struct HttpOptions {
    std::vector<std::string> headers;
    std::string user_agent;
    // The whole request, 0 for no limit; and how long the transfer may go without receiving a byte.
    long timeout_seconds{0};
    long stall_seconds{30};
    // The largest body taken: a larger one (announced or received) fails the request.
    std::uint64_t max_body_bytes{1024 * 1024};
    bool accept_invalid_certificates{false};
    bool accept_invalid_hostnames{false};
    // Called once before the first chunk with the announced length, then for every chunk.
    std::function<void(std::optional<std::uint64_t> content_length)> on_start;
    std::function<void(std::size_t chunk_length)> on_chunk;
    // When set, the body of a success status goes here piece by piece instead of into the answer;
    // an error stops the transfer and is the request's error.
    std::function<ErrorOr<void>(std::span<std::uint8_t const>)> on_data;
};

struct HttpResponse {
    long status{0};
    std::vector<std::uint8_t> body;
};

ErrorOr<HttpResponse> http_get(std::string const& address, HttpOptions const&);

} // namespace tourvane
