#pragma once
// Signed links: a token that lets anyone holding it read one object until it
// expires. The token is an HS256 JWT {url: "bucket/name", iat, exp, sub} signed
// with a key derived from the server secret, so a link token can never pass
// as an access token and the other way round. `sub` names the user who signed
// it (none when the service did): a ban of that user ends the link.
//
//   auto token = signObjectToken("uploads", "receipts/a.png", 300, secret, now, userId);
//   auto checked = verifyObjectToken(token, "uploads", "receipts/a.png", secret, now);
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace tv::storage {

enum class TokenFailure { Malformed, BadSignature, Expired, WrongObject };

struct TokenProblem {
    TokenFailure kind;
    std::string message;
};

// The lifetime of a link asked for (seconds as a number or a numeric text): as asked, up to
// `longest`; a longer request gets `longest`. Nothing for anything else or a lifetime <= 0.
std::optional<std::int64_t> linkLifetime(const nlohmann::json& asked, std::int64_t longest);

std::string signObjectToken(const std::string& bucket, const std::string& name, std::int64_t expiresInSeconds,
                            const std::string& serverSecret, std::int64_t now,
                            const std::string& signer = {});

// Who signed a valid link, and when.
struct SignedObject {
    std::string signer; // empty: signed by the service, or before links named their signer
    std::int64_t signedAt = 0;
};

std::variant<SignedObject, TokenProblem> verifyObjectToken(const std::string& token,
                                                           const std::string& bucket, const std::string& name,
                                                           const std::string& serverSecret, std::int64_t now);

} // namespace tv::storage
