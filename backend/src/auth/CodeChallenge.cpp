/*
 * Reads a request's code challenge into a checked form and later tests a verifier against it.
 * readCodeChallenge keeps the method in lower case, and verifierMatches relies on that: it
 * compares directly only for the exact text "plain" and takes the SHA-256 path for everything
 * else.
 */
#include "auth/CodeChallenge.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "identity/Jwt.h"

namespace tv::auth {

using errors::authError;

namespace {

// RFC 7636's unreserved characters, 43 to 128 of them.
bool wellFormed(const std::string& text) {
    if (text.size() < 43 || text.size() > 128)
        return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

bool sameText(const std::string& a, const std::string& b) {
    // sodium_memcmp reads the same number of bytes from both sides, so the sizes must be compared
    // first.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::variant<std::monostate, CodeChallenge, errors::ApiError> readCodeChallenge(const std::string& challenge,
                                                                                const std::string& method) {
    // Both parts empty means the request uses no challenge, which is a valid answer and not an
    // error.
    if (challenge.empty() && method.empty())
        return std::monostate{};
    if (challenge.empty() || method.empty())
        return authError(400, "validation_failed",
                         "PKCE flow requires code_challenge_method and code_challenge");
    std::string lower = method;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower != "s256" && lower != "plain")
        return authError(400, "validation_failed", "code challenge method not supported");
    if (!wellFormed(challenge))
        return authError(400, "validation_failed",
                         "code challenge has to be between 43 and 128 characters of [A-Za-z0-9-._~]");
    return CodeChallenge{challenge, lower};
}

bool verifierMatches(const CodeChallenge& challenge, const std::string& verifier) {
    // The length bound also limits what is hashed below to 128 bytes.
    if (!wellFormed(verifier))
        return false;
    if (challenge.method == "plain")
        return sameText(verifier, challenge.challenge);
    std::string digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                       reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    // The 32-byte digest takes 43 base64url characters without padding, the shortest challenge
    // wellFormed accepts.
    return sameText(identity::base64UrlEncode(digest), challenge.challenge);
}

} // namespace tv::auth
