/*
 * Signs and verifies tokens of the form header.payload.signature, with an HMAC taken over the
 * first two parts in their encoded form. Both directions share the same HMAC helper and unpadded
 * base64url coding. Verification goes through shape, algorithm, signature and times in that order,
 * so the payload is parsed only once its signature has matched, and Expired is reported only for a
 * token signed with this secret.
 */
#include "identity/Jwt.h"

#include <sodium.h>

#include <chrono>

#include "http/JsonReader.h"

namespace tv::identity {

using nlohmann::json;

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string base64UrlEncode(const std::string& bytes) {
    // The length sodium gives includes the terminating NUL: 3 bytes need 5 here, and the resize
    // below trims that to the 4 real characters.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::variant<std::string, JwtError> base64UrlDecode(const std::string& text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium stops at the first foreign character and still reports success,
    // so comparing end with the end of the text is what rejects such input. A buffer as long as
    // the text suffices, since 4 characters yield 3 bytes.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return JwtError{JwtFailure::Malformed, "invalid base64url segment"};
    out.resize(length);
    return out;
}

namespace {
// Returns the 32 raw bytes, not hex; the init, update, final form is used because it accepts a
// secret of any length.
std::string hmac(const std::string& input, const std::string& secret) {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(input.data()), input.size());
    crypto_auth_hmacsha256_final(&state, mac);
    return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}
} // namespace

std::string signJwt(const json& claims, const std::string& secret) {
    std::string head = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    std::string body = base64UrlEncode(claims.dump());
    std::string input = head + "." + body;
    return input + "." + base64UrlEncode(hmac(input, secret));
}

std::variant<json, JwtError> verifyJwt(const std::string& token, const std::string& secret,
                                       std::int64_t now) {
    auto d1 = token.find('.');
    auto d2 = d1 == std::string::npos ? std::string::npos : token.find('.', d1 + 1);
    // Exactly two dots are required. For "aa.bb.cc" d1 is 2 and d2 is 5, and the signed input
    // further down is the first 5 characters.
    if (d1 == std::string::npos || d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos)
        return JwtError{JwtFailure::Malformed, "JWT cryptographic operation failed"};
    auto header = base64UrlDecode(token.substr(0, d1));
    auto payload = base64UrlDecode(token.substr(d1 + 1, d2 - d1 - 1));
    auto signature = base64UrlDecode(token.substr(d2 + 1));
    if (std::holds_alternative<JwtError>(header) || std::holds_alternative<JwtError>(payload) ||
        std::holds_alternative<JwtError>(signature))
        return JwtError{JwtFailure::Malformed, "JWT cryptographic operation failed"};
    json headerJson = http::readJson(std::get<std::string>(header)).valueOr();
    if (!headerJson.is_object() || headerJson.value("alg", "") != "HS256")
        return JwtError{JwtFailure::WrongAlgorithm, "Wrong or unsupported encoding algorithm"};
    std::string expected = hmac(token.substr(0, d2), secret);
    const auto& given = std::get<std::string>(signature);
    // Sizes are compared first because sodium_memcmp reads expected.size() bytes from both sides.
    if (given.size() != expected.size() || sodium_memcmp(given.data(), expected.data(), expected.size()) != 0)
        return JwtError{JwtFailure::BadSignature, "JWT cryptographic operation failed"};
    json claims = http::readJson(std::get<std::string>(payload)).valueOr();
    if (!claims.is_object())
        return JwtError{JwtFailure::Malformed, "JWT cryptographic operation failed"};
    if (claims.contains("exp")) {
        if (!claims["exp"].is_number())
            return JwtError{JwtFailure::Malformed, "JWT cryptographic operation failed"};
        // There is no leeway: an exp of 1000 is already expired when now is 1000.
        if (claims["exp"].get<double>() <= static_cast<double>(now))
            return JwtError{JwtFailure::Expired, "JWT expired"};
    }
    // Allows 30 seconds of clock difference: at now 1000 an nbf of 1030 passes and 1031 fails. An
    // nbf that is not a number is ignored.
    if (claims.contains("nbf") && claims["nbf"].is_number() &&
        claims["nbf"].get<double>() > static_cast<double>(now) + 30)
        return JwtError{JwtFailure::NotYetValid, "JWT not yet valid"};
    return claims;
}

} // namespace tv::identity
