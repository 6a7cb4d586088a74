/*
 * Makes and checks the tokens behind signed links. signObjectToken() and verifyObjectToken() both
 * take their key from linkKey(), so a token checks out only under the server secret it was signed
 * with. Both join bucket and name with the same slash, so callers must pass the same normalised
 * name on either side. The current time is a parameter, and linkLifetime() turns a requested
 * lifetime into the seconds that signing adds to it.
 */
#include "storage/SignedUrl.h"

#include <sodium.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "identity/Jwt.h"

namespace tv::storage {
namespace {

// HMAC-SHA-256 of a fixed label under the server secret: a key of its own for links.
std::string linkKey(const std::string& serverSecret) {
    static const std::string label = "tourvane storage signed links v1";
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(serverSecret.data()),
                                serverSecret.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(label.data()), label.size());
    crypto_auth_hmacsha256_final(&state, mac);
    // The length is passed explicitly because the MAC is raw bytes and may hold a zero, which
    // would end a C string early.
    return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

} // namespace

std::optional<std::int64_t> linkLifetime(const nlohmann::json& asked, std::int64_t longest) {
    std::int64_t seconds = 0;
    if (asked.is_number_integer())
        seconds = asked.get<std::int64_t>();
    else if (asked.is_number()) {
        const double value = asked.get<double>();
        // Compared as a double before the cast, since a value such as 1e300 does not fit in 64
        // bits. Fractions are cut: 90.7 gives 90, and 0.5 gives 0, which is refused below.
        seconds = value >= static_cast<double>(longest) ? longest : static_cast<std::int64_t>(value);
    } else if (asked.is_string()) {
        try {
            seconds = std::stoll(asked.get<std::string>());
        } catch (...) {
            return std::nullopt;
        }
    } else
        return std::nullopt;
    if (seconds <= 0)
        return std::nullopt;
    return std::min(seconds, longest);
}

std::string signObjectToken(const std::string& bucket, const std::string& name, std::int64_t expiresInSeconds,
                            const std::string& serverSecret, std::int64_t now, const std::string& signer) {
    nlohmann::json claims = {{"url", bucket + "/" + name}, {"iat", now}, {"exp", now + expiresInSeconds}};
    // Without a signer the claim is left out altogether, and verifyObjectToken() then reports an
    // empty signer.
    if (!signer.empty())
        claims["sub"] = signer;
    return identity::signJwt(claims, linkKey(serverSecret));
}

std::variant<SignedObject, TokenProblem> verifyObjectToken(const std::string& token,
                                                           const std::string& bucket, const std::string& name,
                                                           const std::string& serverSecret,
                                                           std::int64_t now) {
    auto verified = identity::verifyJwt(token, linkKey(serverSecret), now);
    if (auto* e = std::get_if<identity::JwtError>(&verified)) {
        switch (e->kind) {
        case identity::JwtFailure::Expired:
            return TokenProblem{TokenFailure::Expired, "jwt expired"};
        case identity::JwtFailure::BadSignature:
            return TokenProblem{TokenFailure::BadSignature, "invalid signature"};
        default:
            return TokenProblem{TokenFailure::Malformed, "jwt malformed"};
        }
    }
    const auto& claims = std::get<nlohmann::json>(verified);
    // A token without an expiry would be valid for ever: refuse it.
    if (!claims.contains("exp") || !claims["exp"].is_number_integer())
        return TokenProblem{TokenFailure::Malformed, "jwt malformed"};
    auto url = claims.value("url", std::string());
    // The signature only proves that some link was issued; this comparison ties it to the object
    // being asked for, so a token for uploads/a.png does not open uploads/b.png.
    if (url != bucket + "/" + name)
        return TokenProblem{TokenFailure::WrongObject, "Token does not match the object"};
    SignedObject link;
    if (claims.contains("sub") && claims["sub"].is_string())
        link.signer = claims["sub"].get<std::string>();
    if (claims.contains("iat") && claims["iat"].is_number_integer())
        link.signedAt = claims["iat"].get<std::int64_t>();
    return link;
}

} // namespace tv::storage
