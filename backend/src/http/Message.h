#pragma once
// Plain request and response values passed between the listener and the
// protocol modules; no networking types leak past the listener.
#include <unistd.h>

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

// A part of an open file sent as an answer's body, read a window at a time as
// the reader takes it (a stored object): never held whole in memory. Owns
// the descriptor.
struct FileSpan {
    FileSpan(int descriptor, std::size_t from, std::size_t bytes)
        : fd(descriptor), offset(from), length(bytes) {}
    ~FileSpan() { ::close(fd); }
    FileSpan(const FileSpan&) = delete;
    FileSpan& operator=(const FileSpan&) = delete;
    int fd;
    std::size_t offset;
    std::size_t length;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::shared_ptr<const FileSpan> file; // when set, the body (and `body` is empty)

    void set(const std::string& name, const std::string& value) { headers.emplace_back(name, value); }
};

Response jsonResponse(int status, const nlohmann::json& body);

Response errorResponse(const errors::ApiError& error);

} // namespace tv::http
