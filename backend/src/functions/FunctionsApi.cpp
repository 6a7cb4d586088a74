/*
 * Turns a request under a function's path into one registry call and sends the outcome back as
 * JSON. Checks run before the body is read: the name and method, then the caller's identity, then
 * for a signed-in account a trip to the database, so a refused caller costs no parsing. Multipart
 * and JSON bodies take separate branches that both end in the registry's invoke. The object keeps
 * references only, so the settings, registry and pool must outlive it.
 */
#include "functions/FunctionsApi.h"

#include "http/ClientAddress.h"
#include "http/JsonReader.h"
#include "identity/ApiKeys.h"
#include "log/Events.h"
#include "storage/CallerScope.h"
#include "storage/Multipart.h"

namespace tv::functions {

bool validFunctionName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    // Bytes are taken as unsigned because std::isalnum is undefined for the negative values a
    // plain char can hold.
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '-' || c == '_'))
            return false;
    }
    return true;
}

// The names of the registered functions, for the service role only (the
// access checks call every one of them as each kind of caller); anyone else
// is answered as for an unknown function.
http::Response FunctionsApi::listFunctions(const http::Request& request) const {
    auto identified = identity::identify(request, settings_);
    auto* caller = std::get_if<identity::Identity>(&identified);
    if (!caller || caller->role != "service_role")
        return http::jsonResponse(404, {{"error", "Function not found"}, {"code", "NOT_FOUND"}});
    return http::jsonResponse(200, {{"functions", registry_.names()}});
}

http::Response FunctionsApi::handle(const http::Request& request, const std::string& subPath) const {
    std::string name = subPath;
    // One leading slash goes, no more: "/merch" becomes "merch", while "/a/b" becomes "a/b" and
    // fails the name check on its inner slash.
    if (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    if (name.empty() && request.method == "GET")
        return listFunctions(request);
    if (!validFunctionName(name))
        return http::jsonResponse(404, {{"error", "Function not found"}, {"code", "NOT_FOUND"}});
    if (request.method != "POST")
        return http::jsonResponse(405, {{"error", "Edge functions are called with POST"}});

    auto identified = identity::identify(request, settings_);
    if (auto* e = std::get_if<errors::ApiError>(&identified)) {
        return http::jsonResponse(
            401, {{"error", e->body.value("message", std::string("Invalid JWT"))}, {"code", 401}});
    }
    const auto& caller = std::get<identity::Identity>(identified);
    // Other roles skip this round trip. The statement list is empty, so the call serves only to
    // open the scope.
    if (caller.role == "authenticated") {
        // The opening statement of the caller's scope refuses a signed-out
        // or deleted account's token.
        auto live = storage::runAsCaller(pool_, caller, {});
        // A lost connection or a missing SQLSTATE is tested first because it says nothing about
        // the session; a 401 there would tell the client that its token is bad.
        if (auto* e = std::get_if<db::PgError>(&live)) {
            if (e->connectionLost() || e->sqlstate.empty())
                return http::jsonResponse(503, {{"error", "Could not connect with the database"}});
            if (errors::statusForSqlState(e->sqlstate, true) == 401)
                return http::jsonResponse(401, {{"error", e->message}, {"code", 401}});
            log::line("Functions", "session check failed: " + e->sqlstate + " " + e->message);
            return http::jsonResponse(500, {{"error", "The session could not be checked"}});
        }
    }
    const auto client = http::clientAddress(request, settings_.trustedProxies);
    nlohmann::json body = nlohmann::json::object();
    const auto* contentType = request.header("content-type");
    if (contentType && storage::multipartBoundary(*contentType)) {
        // A file upload: the text fields become the body, the file travels beside it.
        auto form = storage::parseMultipart(*contentType, request.bodyBytes());
        if (!form)
            return http::jsonResponse(400, {{"error", "The request body is not valid multipart"}});
        for (const auto& [field, value] : form->fields)
            body[field] = value;
        std::optional<UploadedFile> file;
        // The handler receives a pointer to this local, and the bytes point into the request body,
        // so a handler must not keep either after it returns.
        if (form->file)
            file = UploadedFile{form->file->fileName, form->file->contentType, form->file->bytes};
        auto [status, answer] = registry_.invoke(name, body, caller, file ? &*file : nullptr, client);
        if (status >= 500)
            log::line("Functions", name + " answered " + std::to_string(status));
        return http::jsonResponse(status, answer);
    }
    if (request.bodyFile) // a body this large is a file upload, never JSON
        return http::jsonResponse(413, {{"error", "The request body is too large"}});
    // An empty body keeps the {} set above. Other valid JSON passes whatever its type, so a
    // handler cannot assume an object.
    if (!request.body.empty()) {
        auto read = http::readJson(request.body);
        if (!read)
            return http::jsonResponse(
                400, {{"error", "The request body is not valid JSON: " + http::describe(read.error())}});
        body = std::move(*read);
    }
    auto [status, answer] = registry_.invoke(name, body, caller, nullptr, client);
    if (status >= 500)
        log::line("Functions", name + " answered " + std::to_string(status));
    return http::jsonResponse(status, answer);
}

} // namespace tv::functions
