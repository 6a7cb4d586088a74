#pragma once
// Who is calling: the claims of the bearer token (or the apikey header when no
// bearer is given), checked against the shared secret.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "config/Settings.h"
#include "errors/Catalogue.h"
#include "http/Message.h"

namespace tv::identity {

struct Identity {
    std::string role;         // anon, authenticated or service_role
    nlohmann::json claims;    // the verified token payload
    std::string token;        // the verified token itself
    std::string claimsText{}; // the payload as the database reads it; empty: claims.dump()
    std::string subject() const { return claims.value("sub", std::string()); }
    std::string claimsJson() const { return claimsText.empty() ? claims.dump() : claimsText; }
    // The session id and subject claims when both are UUIDs (as text), else nullopt.
    std::optional<std::string> sessionUuid() const;
    std::optional<std::string> subjectUuid() const;
};

// A SQL expression that is true for callers other than signed-in users and for
// a signed-in user whose session still exists, and otherwise raises SQLSTATE
// PT401 ("Session from session_id claim in JWT does not exist"). Its
// parameters: the role, the session id and the subject (sessionUuid and
// subjectUuid), numbered as given.
std::string liveSessionCheck(int roleParam, int sessionParam, int subjectParam);

// Whether text is a UUID in its hyphenated form (either letter case).
bool isUuid(const std::string& text);

std::variant<Identity, errors::ApiError> identify(const http::Request& request,
                                                  const config::Settings& settings);

// Long-lived key for a role: the public (anon) and service keys.
std::string mintKey(const std::string& role, const std::string& secret);

} // namespace tv::identity
