#pragma once
// The one place that turns a failure into an HTTP status and a JSON body.
// REST failures keep the {code, message, details, hint} shape the REST client
// reads; auth failures keep the {code, error_code, msg} shape of the auth client.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tv::errors {

struct ApiError {
    int status = 500;
    nlohmann::json body;
    std::optional<std::string> wwwAuthenticate;
};

// REST catalogue (codes under the PGRST prefix; numbers never reused).
ApiError restError(int status, const std::string& code, const std::string& message,
                   const nlohmann::json& details = nullptr, const nlohmann::json& hint = nullptr);
ApiError badQueryParam(const std::string& message, const std::string& details);    // PGRST100 400
ApiError invalidBody(const std::string& message);                                  // PGRST102 400
ApiError invalidRange();                                                           // PGRST103 416
ApiError unknownColumn(const std::string& column, const std::string& table);       // PGRST204 400
ApiError unknownTable(const std::string& schema, const std::string& table);        // PGRST205 404
ApiError unknownFunction(const std::string& name, const std::string& argNames);    // PGRST202 404
ApiError unknownRelationship(const std::string& table, const std::string& target); // PGRST200 400
ApiError singularResult(long long rows);                                           // PGRST116 406
ApiError jwtInvalid(const std::string& message);                                   // PGRST301 401
ApiError jwtExpired();                                                             // PGRST303 401
ApiError missingApiKey();                                                          // 401
ApiError methodNotAllowed(const std::string& message);                             // PGRST101 405
ApiError databaseUnavailable();                                                    // PGRST000 503
ApiError notFound();                                                               // 404 no route

// A failed statement's SQLSTATE mapped to an HTTP status the way the client expects.
int statusForSqlState(const std::string& sqlstate, bool authenticated);
ApiError fromDatabase(const std::string& sqlstate, const std::string& message, const std::string& detail,
                      const std::string& hint, bool authenticated);

// Auth catalogue.
ApiError authError(int status, const std::string& errorCode, const std::string& message);

} // namespace tv::errors
