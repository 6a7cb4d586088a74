#pragma once
// Who is calling: the claims of the bearer token (or the apikey header when no
// bearer is given), checked against the shared secret.
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "config/Settings.h"
#include "errors/Catalogue.h"
#include "http/Message.h"

namespace tv::identity {

struct Identity {
    std::string role;      // anon, authenticated or service_role
    nlohmann::json claims; // the verified token payload
    std::string token;     // the verified token itself
    std::string subject() const { return claims.value("sub", std::string()); }
};

std::variant<Identity, errors::ApiError> identify(const http::Request& request,
                                                  const config::Settings& settings);

// Long-lived key for a role: the public (anon) and service keys.
std::string mintKey(const std::string& role, const std::string& secret);

} // namespace tv::identity
