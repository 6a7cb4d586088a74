/*
 * Turns each request into exactly one response: a preflight answer, a refusal, the first matching
 * mount's answer, or the fallback's. Connection threads call dispatch concurrently and it reads
 * the mounts and fallback without a lock, so both must be set before serving starts.
 */
#include "http/Router.h"

#include "http/Cors.h"
#include "http/NulGuard.h"
#include "log/Events.h"

namespace tv::http {

Response jsonResponse(int status, const nlohmann::json& body) {
    Response r;
    r.status = status;
    // Invalid UTF-8 is replaced; the default handler would throw, and dispatch builds error
    // answers outside its try blocks.
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    r.set("Content-Type", "application/json; charset=utf-8");
    return r;
}

Response errorResponse(const errors::ApiError& error) {
    auto r = jsonResponse(error.status, error.body);
    if (error.wwwAuthenticate)
        r.set("WWW-Authenticate", *error.wwwAuthenticate);
    return r;
}

void Router::mount(std::string prefix, Handler handler) {
    mounts_.emplace_back(std::move(prefix), std::move(handler));
}

void Router::fallback(std::function<std::optional<Response>(const Request&)> handler) {
    fallback_ = std::move(handler);
}

Response Router::dispatch(const Request& request) const {
    // Answered before any mount is tried, so handlers never see OPTIONS.
    if (request.method == "OPTIONS")
        return preflight(request, settings_.allowedOrigins);
    Response response;
    bool matched = false;
    if (auto refused = refuseNul(request)) {
        response = errorResponse(*refused);
        addCorsHeaders(request, response, settings_.allowedOrigins);
        return response;
    }
    for (const auto& [prefix, handler] : mounts_) {
        // A plain string match in mount order: with "/a" mounted before "/a/b", "/a/b/c" goes to
        // "/a" with subPath "/b/c". Mount the longer prefix first.
        if (request.path.rfind(prefix, 0) == 0) {
            matched = true;
            try {
                response = handler(request, request.path.substr(prefix.size()));
            } catch (const std::exception& e) {
                log::server(std::string("unexpected failure on ") + request.method + " " + request.path +
                            ": " + e.what());
                response = errorResponse(errors::restError(500, "PGRST000", "Internal server error"));
            }
            break;
        }
    }
    if (!matched) {
        std::optional<Response> answered;
        if (fallback_) {
            try {
                answered = fallback_(request);
            } catch (const std::exception& e) {
                log::server(std::string("unexpected failure on ") + request.method + " " + request.path +
                            ": " + e.what());
            }
        }
        // A fallback that threw left this empty too, so it yields 404, whereas a throwing mount
        // yields 500.
        response = answered ? std::move(*answered) : errorResponse(errors::notFound());
    }
    addCorsHeaders(request, response, settings_.allowedOrigins);
    return response;
}

} // namespace tv::http
