#pragma once
// The one place that turns a failure into an HTTP status and a JSON body.
// REST failures keep the {code, message, details, hint} shape the REST client
// reads; auth failures keep the {code, error_code, msg} shape of the auth client.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tv::errors {

struct ApiError {
    int status = 500;
    nlohmann::json body;
    std::optional<std::string> wwwAuthenticate;
};

// REST catalogue (codes under the PGRST prefix; numbers never reused).
ApiError restError(int status, const std::string& code, const std::string& message,
                   const nlohmann::json& details = nullptr, const nlohmann::json& hint = nullptr);
ApiError badQueryParam(const std::string& message, const std::string& details); // PGRST100 400
ApiError invalidBody(const std::string& message);                               // PGRST102 400
ApiError invalidRange();                                                        // PGRST103 416
ApiError unknownColumn(const std::string& column, const std::string& table);    // PGRST204 400
ApiError unknownTable(const std::string& schema, const std::string& table);     // PGRST205 404
// How a call gave its arguments: in the query (GET), as a JSON body's keys, or as a raw body for
// one unnamed parameter (text/plain, text/xml, application/octet-stream).
enum class CallArguments { Query, Json, Text, Xml, Bytes };
// No function of that name takes the arguments given (names sorted); hint: a close name or
// argument list, or null.
ApiError unknownFunction(const std::string& schema, const std::string& name,
                         const std::vector<std::string>& argNames, CallArguments given,
                         const nlohmann::json& hint = nullptr); // PGRST202 404
// Several functions of one name take the arguments given; each signature as "schema.name(a => type, …)".
ApiError ambiguousFunction(const std::vector<std::string>& signatures); // PGRST203 300
ApiError unknownRelationship(const std::string& table, const std::string& target,
                             const std::string& schema = "public"); // PGRST200 400
// Several relationships fit an embedding; details lists them, hint the names that choose one.
ApiError ambiguousRelationship(const std::string& table, const std::string& target,
                               const nlohmann::json& candidates, const std::string& choices); // PGRST201 300
// A request uses a piece of the dialect this server does not implement.
ApiError notSupported(const std::string& what, const std::string& hint); // PGRST100 400
// A parameter, preference or argument taking one value given several times.
ApiError givenTwice(const std::string& what); // PGRST100 400
// A part of a request the method does not use (filters on an insert, say): refused, not ignored.
ApiError notUsed(const std::string& what, const std::string& method, const std::string& hint); // PGRST100 400
ApiError unacceptableSchema(const std::string& schema,
                            const std::vector<std::string>& exposed);     // PGRST106 406
ApiError unacceptableMediaType(const std::string& accepted);              // PGRST107 406
ApiError notEmbedded(const std::string& path);                            // PGRST108 400
ApiError invalidPreferences(const std::vector<std::string>& preferences); // PGRST122 400
ApiError aggregatesNotAllowed();                                          // PGRST123 400
ApiError maxAffectedExceeded(long long rows);                             // PGRST124 400
ApiError singularResult(long long rows);                                  // PGRST116 406
ApiError jwtInvalid(const std::string& message);                          // PGRST301 401
ApiError jwtExpired();                                                    // PGRST303 401
ApiError missingApiKey();                                                 // 401
ApiError methodNotAllowed(const std::string& message);                    // PGRST101 405
ApiError databaseUnavailable();                                           // PGRST000 503
ApiError notFound();                                                      // 404 no route

// A failed statement's SQLSTATE mapped to an HTTP status the way the client expects.
int statusForSqlState(const std::string& sqlstate, bool authenticated);
ApiError fromDatabase(const std::string& sqlstate, const std::string& message, const std::string& detail,
                      const std::string& hint, bool authenticated);

// Auth catalogue.
ApiError authError(int status, const std::string& errorCode, const std::string& message);

} // namespace tv::errors
