#pragma once
// HS256 JSON Web Tokens: signing and verification with the shared secret.
// Only HS256 is accepted; the comparison of signatures is constant-time.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace tv::identity {

enum class JwtFailure { Malformed, WrongAlgorithm, BadSignature, Expired, NotYetValid };

struct JwtError {
    JwtFailure kind;
    std::string message;
};

std::string base64UrlEncode(const std::string& bytes);
std::variant<std::string, JwtError> base64UrlDecode(const std::string& text);

std::string signJwt(const nlohmann::json& claims, const std::string& secret);
std::variant<nlohmann::json, JwtError> verifyJwt(const std::string& token, const std::string& secret,
                                                 std::int64_t nowSeconds);

std::int64_t nowSeconds();

} // namespace tv::identity
