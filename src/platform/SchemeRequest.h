// A request the web view makes on one of the shell's private URL schemes, and its answer.
//
// The handler gets the request by value and answers it exactly once, now or later, on the
// main thread:
//
//     web_context.register_scheme("tourvane", [](SchemeRequest request) {
//         request.respond({ .status = 200, .content_type = "text/html", .body = bytes });
//     });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tourvane {

struct SchemeResponse {
    int status{200};
    std::string content_type;
    // Extra headers; Content-Type is always sent as a header too, so page scripts can read it.
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
    // A body given as text instead (a JSON answer), sent without a copy; used when `body` is empty.
    std::string text_body{};
    // Kept until the web view has taken the body (a budget's reservation for it).
    std::shared_ptr<void> held{};
};

class SchemeRequest {
public:
    struct Impl;
    explicit SchemeRequest(std::unique_ptr<Impl>);
    SchemeRequest(SchemeRequest&&) noexcept;
    SchemeRequest& operator=(SchemeRequest&&) noexcept;
    ~SchemeRequest();

    std::string uri() const;
    std::string method() const;
    // The value of a request header, empty when absent.
    std::string header(std::string const& name) const;
    // The toolkit's request object (WebKitURISchemeRequest* on Linux) for the IPC bridge's
    // needs beyond this interface, such as reading the body.
    void* native_request() const;

    void respond(SchemeResponse);

private:
    std::unique_ptr<Impl> m_impl;
};

using SchemeHandler = std::function<void(SchemeRequest)>;

} // namespace tourvane
