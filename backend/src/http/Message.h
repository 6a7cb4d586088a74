#pragma once
// Plain request and response values passed between the listener and the
// protocol modules; no networking types leak past the listener.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "errors/Catalogue.h"
#include "http/RequestBody.h"

namespace tv::http {

struct Request {
    std::string method;                         // upper case
    std::string target;                         // raw request target
    std::string path;                           // canonicalPath() of the target; empty when it has none
    std::string query;                          // raw query string (after '?')
    std::map<std::string, std::string> headers; // lower-cased names
    std::string body;                           // empty when the body is in bodyFile
    std::shared_ptr<const BodyFile> bodyFile;   // a large body on an upload route
    std::string remoteAddress;

    // The body wherever it is.
    BodyBytes bodyBytes() const { return bodyFile ? BodyBytes(*bodyFile) : BodyBytes(body); }

    const std::string* header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? nullptr : &it->second;
    }
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    void set(const std::string& name, const std::string& value) { headers.emplace_back(name, value); }
};

Response jsonResponse(int status, const nlohmann::json& body);

Response errorResponse(const errors::ApiError& error);

} // namespace tv::http
