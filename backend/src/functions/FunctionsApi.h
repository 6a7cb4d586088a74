#pragma once
// The /functions/v1/<name> host: decodes the JSON body, identifies the
// caller from the bearer token (or the public key), runs the registered
// handler and answers JSON. Failures reach the client as non-2xx answers with
// {"error": ...}, which the functions client hands to the page as the error's
// context.
#include <string>

#include "config/Settings.h"
#include "functions/Registry.h"
#include "http/Message.h"

namespace tv::functions {

class FunctionsApi {
public:
    FunctionsApi(const config::Settings& settings, const Registry& registry)
        : settings_(settings), registry_(registry) {}
    http::Response handle(const http::Request& request, const std::string& subPath) const;

private:
    const config::Settings& settings_;
    const Registry& registry_;
};

// A function name: letters, digits, '-' and '_', at most 64 characters.
bool validFunctionName(const std::string& name);

} // namespace tv::functions
