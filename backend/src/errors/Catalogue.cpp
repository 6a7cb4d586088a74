/*
 * Builds the server's error answers as ApiError values: an HTTP status, a JSON body and, for token
 * errors, a WWW-Authenticate value. Apart from missingApiKey, notFound and authError, the builders
 * go through restError, which fixes the keys of the body. Errors raised by PostgreSQL enter
 * through fromDatabase, which keeps the SQLSTATE as the code and asks statusForSqlState for the
 * status. No state is held and nothing is sent from here; the caller gets a value.
 */
#include "errors/Catalogue.h"

#include <cctype>
#include <string>

namespace tv::errors {

using nlohmann::json;

// details and hint are JSON and not strings, so a caller can pass null or, as
// ambiguousRelationship does with its candidates, a structured value. The four keys are present in
// the body even when a value is null.
ApiError restError(int status, const std::string& code, const std::string& message, const json& details,
                   const json& hint) {
    return ApiError{status, json{{"code", code}, {"details", details}, {"hint", hint}, {"message", message}},
                    std::nullopt};
}

ApiError badQueryParam(const std::string& message, const std::string& details) {
    return restError(400, "PGRST100", message, details);
}
ApiError invalidBody(const std::string& message) {
    return restError(400, "PGRST102", message);
}
ApiError invalidRange() {
    return restError(416, "PGRST103", "Requested range not satisfiable", "An offset or limit is not valid");
}
ApiError unknownColumn(const std::string& column, const std::string& table) {
    return restError(400, "PGRST204",
                     "Could not find the '" + column + "' column of '" + table + "' in the schema cache");
}
ApiError unknownTable(const std::string& schema, const std::string& table) {
    return restError(404, "PGRST205",
                     "Could not find the table '" + schema + "." + table + "' in the schema cache");
}
ApiError unknownFunction(const std::string& schema, const std::string& name,
                         const std::vector<std::string>& argNames, CallArguments given, const json& hint) {
    const std::string function = schema + "." + name;
    std::string list;
    for (const auto& a : argNames)
        list += (list.empty() ? "" : ", ") + a;
    // For these kinds the body is one unnamed argument, so argNames plays no part in the wording
    // of the message or the details.
    bool rawBody =
        given == CallArguments::Text || given == CallArguments::Xml || given == CallArguments::Bytes;
    std::string searched;
    if (argNames.empty())
        searched = " without parameters";
    else
        searched = std::string(" with parameter") + (argNames.size() > 1 ? "s " : " ") + list;
    // The raw kinds replace the text built above, while Json adds to it, because named parameters
    // were an option there too: for a and b it reads "with parameters a, b or with a single
    // unnamed json/jsonb parameter". Query keeps the text as built.
    switch (given) {
    case CallArguments::Text:
        searched = " with a single unnamed text parameter";
        break;
    case CallArguments::Xml:
        searched = " with a single unnamed xml parameter";
        break;
    case CallArguments::Bytes:
        searched = " with a single unnamed bytea parameter";
        break;
    case CallArguments::Json:
        searched += " or with a single unnamed json/jsonb parameter";
        break;
    case CallArguments::Query:
        break;
    }
    // For api.f this shows "api.f" with a raw body, "api.f without parameters" with no names, and
    // "api.f(a, b)" with two.
    std::string shown = rawBody ? "" : argNames.empty() ? " without parameters" : "(" + list + ")";
    return restError(404, "PGRST202",
                     "Could not find the function " + function + shown + " in the schema cache",
                     "Searched for the function " + function + searched +
                         ", but no matches were found in the schema cache.",
                     hint);
}
ApiError ambiguousFunction(const std::vector<std::string>& signatures) {
    std::string list;
    for (const auto& s : signatures)
        list += (list.empty() ? "" : ", ") + s;
    return restError(300, "PGRST203", "Could not choose the best candidate function between: " + list,
                     nullptr,
                     "Try renaming the parameters or the function itself in the database so function "
                     "overloading can be resolved");
}
ApiError unknownRelationship(const std::string& table, const std::string& target, const std::string& schema) {
    return restError(400, "PGRST200",
                     "Could not find a relationship between '" + table + "' and '" + target +
                         "' in the schema cache",
                     "Searched for a foreign key relationship between '" + table + "' and '" + target +
                         "' in the schema '" + schema + "', but no matches were found.");
}
// The hint sends the reader to the 'details' key, so candidates has to stay in that place. choices
// is pasted as finished text.
ApiError ambiguousRelationship(const std::string& table, const std::string& target, const json& candidates,
                               const std::string& choices) {
    return restError(300, "PGRST201",
                     "Could not embed because more than one relationship was found for '" + table +
                         "' and '" + target + "'",
                     candidates,
                     "Try changing '" + target + "' to one of the following: " + choices +
                         ". Find the desired relationship in the 'details' key.");
}
// Shares its code with badQueryParam, givenTwice and notUsed, so only the message tells these
// cases apart.
ApiError notSupported(const std::string& what, const std::string& hint) {
    return restError(400, "PGRST100", what + " is not supported by this server", nullptr, hint);
}
ApiError givenTwice(const std::string& what) {
    return restError(400, "PGRST100", what + " is given more than once", nullptr,
                     "Give it once: which of the values would hold is not clear.");
}
ApiError notUsed(const std::string& what, const std::string& method, const std::string& hint) {
    return restError(400, "PGRST100", what + " has no meaning on " + method + " and is refused", nullptr,
                     hint);
}
ApiError unacceptableSchema(const std::string& schema, const std::vector<std::string>& exposed) {
    std::string list;
    for (const auto& s : exposed)
        list += (list.empty() ? "" : ", ") + s;
    return restError(406, "PGRST106", "Invalid schema: " + schema, nullptr,
                     "Only the following schemas are exposed: " + list);
}
ApiError unacceptableMediaType(const std::string& accepted) {
    return restError(406, "PGRST107", "None of these media types are available: " + accepted, nullptr,
                     "This server answers application/json, application/vnd.pgrst.object+json and text/csv.");
}
ApiError notEmbedded(const std::string& path) {
    return restError(400, "PGRST108", "'" + path + "' is not an embedded resource in this request", nullptr,
                     "Verify that '" + path + "' is included in the 'select' query parameter.");
}
ApiError invalidPreferences(const std::vector<std::string>& preferences) {
    std::string list;
    for (const auto& p : preferences)
        list += (list.empty() ? "" : ", ") + p;
    return restError(400, "PGRST122", "Invalid preferences given with handling=strict",
                     "Invalid preferences: " + list);
}
ApiError aggregatesNotAllowed() {
    return restError(
        400, "PGRST123", "Use of aggregate functions is not allowed", nullptr,
        "This server's db_aggregates_enabled setting is off: count or sum the rows in the client, "
        "or call a procedure that does.");
}
ApiError maxAffectedExceeded(long long rows) {
    return restError(400, "PGRST124", "Query result exceeds max-affected preference constraint",
                     "The query affects " + std::to_string(rows) + " rows");
}
ApiError singularResult(long long rows) {
    return restError(406, "PGRST116", "Cannot coerce the result to a single JSON object",
                     "The result contains " + std::to_string(rows) + " rows");
}
ApiError jwtInvalid(const std::string& message) {
    auto e = restError(401, "PGRST301", message);
    e.wwwAuthenticate = "Bearer error=\"invalid_token\", error_description=\"" + message + "\"";
    return e;
}
// Has its own code, so a client can tell an expired token from one refused by jwtInvalid. The
// header says invalid_token in both cases, which is the bearer scheme's error for expired tokens
// too.
ApiError jwtExpired() {
    auto e = restError(401, "PGRST303", "JWT expired");
    e.wwwAuthenticate = "Bearer error=\"invalid_token\", error_description=\"JWT expired\"";
    return e;
}
// Built directly, since restError would add the code and details keys.
ApiError missingApiKey() {
    return ApiError{401,
                    json{{"message", "No API key found in request"},
                         {"hint", "No `apikey` request header or url param was found."}},
                    std::nullopt};
}
ApiError methodNotAllowed(const std::string& message) {
    return restError(405, "PGRST101", message);
}
ApiError databaseUnavailable() {
    return restError(503, "PGRST000", "Could not connect with the database");
}
ApiError notFound() {
    return ApiError{404, json{{"message", "Not found"}}, std::nullopt};
}

// The order of the tests carries meaning: single codes come before their class. 42P01 must give
// 404 before class 42 gives 400, 25006 must give 405 before class 25 gives 500, and P0001 must
// give 400 before class P0 gives 500.
int statusForSqlState(const std::string& s, bool authenticated) {
    // A SQLSTATE has five characters; anything else, an empty text included, is a server error.
    // The test also makes the reads of s[2] to s[4] below valid.
    if (s.size() != 5)
        return 500;
    auto cls = s.substr(0, 2);
    // Foreign key, unique and exclusion violations clash with other rows, hence a conflict.
    if (s == "23503" || s == "23505" || s == "23P01")
        return 409;
    // Not-null and check violations and data exceptions (class 22) lie in the values sent, hence a
    // bad request.
    if (s == "23502" || s == "23514" || cls == "22")
        return 400;
    // 401 tells an anonymous caller that signing in may help; 403 tells a known one that it will
    // not.
    if (s == "42501")
        return authenticated ? 403 : 401; // insufficient privilege
    if (s == "42883")
        return 404; // undefined function
    if (s == "42P01")
        return 404; // undefined table
    if (s == "25006")
        return 405; // read-only transaction
    if (s == "53400" || s == "57014")
        return 500;
    if (s == "P0001")
        return 400; // raise exception from a procedure
    if (s == "08P01")
        return 500; // a statement this server sent malformed; the connection is fine
    if (cls == "08")
        return 503; // connection exceptions
    if (cls == "09" || cls == "0L" || cls == "0P" || cls == "28")
        return 403;
    if (cls == "2D" || cls == "25")
        return 500;
    if (cls == "40")
        return 409; // serialization failures
    // Accepts 400 to 599 only: PT401 gives stoi("401") = 401, while PT200 fails the test on its
    // third character and ends at the final 400. The casts are needed because isdigit is undefined
    // for negative char values.
    if (cls == "PT" && (s[2] == '4' || s[2] == '5') && std::isdigit(static_cast<unsigned char>(s[3])) &&
        std::isdigit(static_cast<unsigned char>(s[4])))
        return std::stoi(s.substr(2)); // a status chosen by the database, e.g. PT401: session ended
    if (cls == "42")
        return 400;
    if (cls == "54")
        return 400; // a statement past a limit the request chose (too many columns, arguments)
    if (cls == "53" || cls == "55" || cls == "57" || cls == "58" || cls == "F0" || cls == "HV" ||
        cls == "P0" || cls == "XX")
        return 500;
    // What is left includes codes a procedure raises under a class of its own, and class 23 codes
    // not named above.
    return 400;
}

// An empty detail or hint becomes JSON null, so a client sees a missing value and not an empty
// string.
ApiError fromDatabase(const std::string& sqlstate, const std::string& message, const std::string& detail,
                      const std::string& hint, bool authenticated) {
    return restError(statusForSqlState(sqlstate, authenticated), sqlstate, message,
                     detail.empty() ? json(nullptr) : json(detail),
                     hint.empty() ? json(nullptr) : json(hint));
}

// A different body from restError's: code is the numeric status here, the textual code goes under
// error_code, and the message under msg.
ApiError authError(int status, const std::string& errorCode, const std::string& message) {
    return ApiError{status, json{{"code", status}, {"error_code", errorCode}, {"msg", message}},
                    std::nullopt};
}

} // namespace tv::errors
