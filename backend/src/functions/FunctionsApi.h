#pragma once
// The /functions/v1/<name> host: decodes the JSON body, identifies the
// caller from the bearer token (or the public key) and, for a signed-in
// caller, checks that the token's session still exists, runs the registered
// handler and answers JSON. Failures reach the client as non-2xx answers with
// {"error": ...}, which the functions client hands to the page as the error's
// context.
#include <string>

#include "config/Settings.h"
#include "db/Pool.h"
#include "functions/Registry.h"
#include "http/Message.h"

namespace tv::functions {

class FunctionsApi {
public:
    FunctionsApi(const config::Settings& settings, const Registry& registry, db::Pool& pool)
        : settings_(settings), registry_(registry), pool_(pool) {}
    http::Response handle(const http::Request& request, const std::string& subPath) const;

private:
    http::Response listFunctions(const http::Request& request) const;
    const config::Settings& settings_;
    const Registry& registry_;
    db::Pool& pool_;
};

// A function name: letters, digits, '-' and '_', at most 64 characters.
bool validFunctionName(const std::string& name);

} // namespace tv::functions
