#pragma once
// Who is calling: the claims of the bearer token (or the apikey header when no
// bearer is given), checked against the shared secret.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "config/Settings.h"
#include "errors/Catalogue.h"
#include "http/Message.h"

namespace tv::identity {

// A verified token's claims and what every request reads of them, made once
// per token and shared by the requests that carry it.
struct Claims {
    nlohmann::json json;                    // the verified token payload
    std::string text;                       // the payload as the database reads it
    std::string subject;                    // "sub", or empty
    std::optional<std::string> sessionUuid; // "session_id" when it is a UUID
    std::optional<std::string> subjectUuid; // "sub" when it is a UUID
    static std::shared_ptr<const Claims> of(nlohmann::json claims);
};

struct Identity {
    std::string role;                       // anon, authenticated or service_role
    std::shared_ptr<const Claims> verified; // never null
    std::string token;                      // the verified token itself
    static Identity of(std::string role, nlohmann::json claims, std::string token);
    const nlohmann::json& claims() const { return verified->json; }
    const std::string& subject() const { return verified->subject; }
    const std::string& claimsJson() const { return verified->text; }
    // The session id and subject claims when both are UUIDs (as text), else nullopt.
    const std::optional<std::string>& sessionUuid() const { return verified->sessionUuid; }
    const std::optional<std::string>& subjectUuid() const { return verified->subjectUuid; }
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

// Whether the request carries one of the project's keys: a valid apikey
// header, or else a valid bearer token (an expired session token beside a
// valid apikey still counts).
bool carriesProjectKey(const http::Request& request, const config::Settings& settings);

// Long-lived key for a role: the public (anon) and service keys.
std::string mintKey(const std::string& role, const std::string& secret);

} // namespace tv::identity
