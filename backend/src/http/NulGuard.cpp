#include "http/NulGuard.h"

#include <string_view>

#include "http/JsonReader.h"
#include "http/Url.h"

namespace tv::http {
namespace {

bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The media type of a header value, lower case, without parameters.
std::string mediaTypeOf(const std::string* header) {
    if (!header)
        return {};
    std::string type = header->substr(0, header->find(';'));
    std::string out;
    for (char c : type)
        if (c != ' ' && c != '\t')
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// Where the NUL is, in words; nullopt when there is none.
std::optional<std::string> nulPlace(const Request& request) {
    if (holdsNul(request.path) || holdsNul(request.target))
        return "the path";
    if (holdsNul(percentDecode(request.query, false)))
        return "the query string";
    for (const auto& [name, value] : request.headers)
        if (holdsNul(value))
            return "the " + name + " header";
    // Stored objects are bytes, whatever their type says (a JSON file may hold
    // the escape); storage's JSON requests meet the check in the JSON reader.
    if (request.bodyFile || startsWith(request.path, "/storage/"))
        return std::nullopt;
    std::string type = mediaTypeOf(request.header("content-type"));
    bool json =
        type.empty() || type == "application/json" ||
        (startsWith(type, "application/") && type.size() > 5 && type.substr(type.size() - 5) == "+json");
    if (json && jsonHoldsNul(request.body))
        return "a string of the JSON body";
    if (type == "application/x-www-form-urlencoded" && holdsNul(percentDecode(request.body, true)))
        return "the form body";
    return std::nullopt;
}

} // namespace

std::optional<errors::ApiError> refuseNul(const Request& request) {
    auto place = nulPlace(request);
    if (!place)
        return std::nullopt;
    std::string message = "A NUL character (\\u0000 or %00) in " + *place + ": text cannot hold one";
    const std::string hint = "Remove the NUL character from the request.";
    if (startsWith(request.path, "/auth/"))
        return errors::authError(400, "validation_failed", message);
    if (startsWith(request.path, "/storage/"))
        return errors::ApiError{
            400, {{"statusCode", "400"}, {"error", "InvalidRequest"}, {"message", message}}, std::nullopt};
    return errors::restError(400, "22021", message, nullptr, hint);
}

} // namespace tv::http
