/*
 * Turns raw request data into values that can be checked, and results into HTTP responses. A body
 * is parsed into a JSON object first, and its fields are then read leniently, so a missing field
 * shows up as an empty string rather than an error. Addresses should be normalised before they are
 * checked, because the check refuses surrounding whitespace. Failures travel as ApiError values
 * and become responses at the end.
 */
#include "auth/AuthRequest.h"

#include <algorithm>
#include <cctype>

#include "http/JsonReader.h"
#include "http/Url.h"

namespace tv::auth {

using errors::ApiError;
using errors::authError;
using nlohmann::json;

std::string normaliseEmail(std::string email) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    email.erase(email.begin(), std::find_if(email.begin(), email.end(), notSpace));
    // base() points just past the last non-space character, so only the tail goes; an all-space
    // input is already empty here.
    email.erase(std::find_if(email.rbegin(), email.rend(), notSpace).base(), email.end());
    std::transform(email.begin(), email.end(), email.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return email;
}

bool plausibleEmail(const std::string& email) {
    auto at = email.find('@');
    // Refuses "ann", "@x.org", "ann@" and "a@b@c"; at + 1 cannot pass the end.
    if (at == std::string::npos || at == 0 || at + 1 >= email.size() ||
        email.find('@', at + 1) != std::string::npos)
        return false;
    if (email.size() > 254)
        return false;
    return std::none_of(email.begin(), email.end(),
                        [](unsigned char c) { return std::isspace(c) || c < 0x20; });
}

// The first match wins; an absent key and an empty value look alike.
std::string queryValue(const http::Request& request, const std::string& key) {
    for (const auto& [k, v] : http::parseQuery(request.query))
        if (k == key)
            return v;
    return {};
}

std::variant<json, ApiError> parseBody(const http::Request& request) {
    // No body counts as {}, so callers see absent fields, not a parse error.
    if (request.body.empty())
        return json::object();
    json body = http::readJson(request.body).valueOr();
    // Valid JSON such as [1] is refused too, since callers look up fields by name.
    if (!body.is_object())
        return authError(400, "bad_json", "Could not parse request body as JSON");
    return body;
}

// A value of another type, such as 5 or null, reads as missing.
std::string stringField(const json& body, const char* key) {
    auto it = body.find(key);
    return (it != body.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// okStatus applies to success only; an error brings its own response.
http::Response answer(std::variant<json, ApiError> result, int okStatus) {
    if (auto* e = std::get_if<ApiError>(&result))
        return http::errorResponse(*e);
    return http::jsonResponse(okStatus, std::get<json>(result));
}

ApiError invalidEmail() {
    return authError(400, "validation_failed", "Unable to validate email address: invalid format");
}

ApiError weakPassword(int minLength) {
    auto e = authError(422, "weak_password",
                       "Password should be at least " + std::to_string(minLength) + " characters.");
    e.body["weak_password"] = {{"reasons", json::array({"length"})}};
    return e;
}

ApiError hashingBusy() {
    return authError(
        429, "over_request_rate_limit",
        "Request rate limit reached: the server is busy with other sign-ins. Try again in a moment.");
}

} // namespace tv::auth
