#pragma once
// Proof that whoever exchanges a sign-in code is the client that asked for
// the link: the request carries a challenge (the verifier itself, "plain", or
// the base64url SHA-256 of it, "s256"); the exchange carries the verifier.
#include <optional>
#include <string>
#include <variant>

#include "errors/Catalogue.h"

namespace tv::auth {

struct CodeChallenge {
    std::string challenge;
    std::string method; // "s256" or "plain"
};

// The challenge a request names, nothing when it names none, or why it is
// refused (one part without the other, an unknown method, a challenge outside
// 43 to 128 unreserved characters).
std::variant<std::monostate, CodeChallenge, errors::ApiError> readCodeChallenge(const std::string& challenge,
                                                                                const std::string& method);

// Whether the verifier answers the challenge (constant-time comparison).
bool verifierMatches(const CodeChallenge& challenge, const std::string& verifier);

} // namespace tv::auth
