#pragma once
// Edge functions are C++ handlers registered by name: a JSON body in, a JSON
// answer out, with the caller's verified identity (anon when only the public
// key was sent). A handler answers success or a FunctionFailure; anything it
// throws becomes an error answer, never a crash of the server.
//
//   Registry registry;
//   registry.add("checkUserAdminStatus", [](const FunctionCall& call) -> FunctionOutcome {
//       return nlohmann::json{{"is_admin", false}};
//   });
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/RequestBody.h"
#include "identity/ApiKeys.h"
#include "limits/ServerLimits.h"

namespace tv::functions {

// The file of a multipart call (its bytes point into the request body, in
// memory or in the body's file).
struct UploadedFile {
    std::string fileName;
    std::string contentType;
    http::BodyBytes bytes;
};

struct FunctionCall {
    std::string name;
    nlohmann::json body;                // the JSON body ({} when empty), or a multipart call's text fields
    const identity::Identity& caller;   // role anon, authenticated or service_role
    const UploadedFile* file = nullptr; // the file of a multipart call
    std::string clientAddress;          // where the request comes from (behind trusted proxies: the client)
    limits::ServerLimits* limits = nullptr; // the server's ledger, for the work a handler admits (mails)
    bool signedIn() const { return caller.role == "authenticated" && !caller.subject().empty(); }
};

// An error answer: HTTP status and {"error": message} (plus any details).
struct FunctionFailure {
    int status = 400;
    std::string message;
    nlohmann::json details = nullptr;
};

using FunctionOutcome = std::variant<nlohmann::json, FunctionFailure>;
using FunctionHandler = std::function<FunctionOutcome(const FunctionCall&)>;

class Registry {
public:
    // Refuses a second handler under the same name (false), so two modules
    // cannot silently replace each other's function.
    bool add(const std::string& name, FunctionHandler handler);
    const FunctionHandler* find(const std::string& name) const;
    std::size_t size() const { return handlers_.size(); }
    // Every registered name, in order (what the access checks walk).
    std::vector<std::string> names() const;

    // Runs the named handler; unknown names answer 404, throwing handlers 500.
    // Answers the HTTP status and the JSON body.
    std::pair<int, nlohmann::json> invoke(const std::string& name, const nlohmann::json& body,
                                          const identity::Identity& caller,
                                          const UploadedFile* file = nullptr,
                                          const std::string& clientAddress = {}) const;

    // Hands every call the server's ledger (what mails are admitted through).
    void admitThrough(limits::ServerLimits& limits) { limits_ = &limits; }

private:
    limits::ServerLimits* limits_ = nullptr;
    std::map<std::string, FunctionHandler> handlers_;
};

} // namespace tv::functions
