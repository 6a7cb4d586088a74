#pragma once
// The one reader of JSON that comes from outside the server: request bodies,
// realtime frames, token parts, header values and providers' answers. It
// refuses text longer than its size limit and text that nests arrays and
// objects deeper than its depth limit before building anything, so no later
// step (printing, walking, freeing) recurses deeper than the limit. A string
// holding a NUL character (`\u0000`) is refused too: no text in the
// database can hold one.
//
//   auto body = readJson(request.body);
//   if (!body) return badRequest(body.error());
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace tv::http {

struct JsonLimits {
    // The default limit of a request body.
    std::size_t maxBytes = 16 * 1024 * 1024;
    // Nested arrays and objects: deeper than any real record.
    int maxDepth = 64;
};

enum class JsonProblem { TooLarge, TooDeep, Invalid, HoldsNul };

// Why text was refused, in words fit for an error answer.
std::string describe(JsonProblem problem);

class JsonRead {
public:
    JsonRead(nlohmann::json value) : value_(std::move(value)) {}
    JsonRead(JsonProblem problem) : value_(problem) {}
    explicit operator bool() const { return std::holds_alternative<nlohmann::json>(value_); }
    nlohmann::json& operator*() { return std::get<nlohmann::json>(value_); }
    nlohmann::json* operator->() { return &std::get<nlohmann::json>(value_); }
    JsonProblem error() const { return std::get<JsonProblem>(value_); }
    // The value, or `fallback` (a discarded value by default) when refused.
    nlohmann::json valueOr(nlohmann::json fallback = nlohmann::json(nlohmann::json::value_t::discarded)) && {
        return *this ? std::move(std::get<nlohmann::json>(value_)) : std::move(fallback);
    }

private:
    std::variant<nlohmann::json, JsonProblem> value_;
};

JsonRead readJson(std::string_view text, const JsonLimits& limits = {});

// Whether a string of JSON text holds the escape of a NUL character.
bool jsonHoldsNul(std::string_view text);

} // namespace tv::http
