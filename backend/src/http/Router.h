#pragma once
// Chooses the protocol module by path prefix and wraps every answer with CORS.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "http/Message.h"

namespace tv::http {

using Handler = std::function<Response(const Request&, const std::string& subPath)>;

class Router {
public:
    explicit Router(const config::Settings& settings) : settings_(settings) {}
    void mount(std::string prefix, Handler handler);
    // Asked for requests no mount claims; nothing answered means 404.
    void fallback(std::function<std::optional<Response>(const Request&)> handler);
    Response dispatch(const Request& request) const;

private:
    const config::Settings& settings_;
    std::vector<std::pair<std::string, Handler>> mounts_;
    std::function<std::optional<Response>(const Request&)> fallback_;
};

} // namespace tv::http
