#pragma once
// What every /auth/v1 handler reads of a request and how it answers: e-mail
// addresses in their compared form, query values, the JSON body's fields.
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "errors/Catalogue.h"
#include "http/Message.h"

namespace tv::auth {

// Trimmed and lower-cased.
std::string normaliseEmail(std::string email);
bool plausibleEmail(const std::string& email);
std::string queryValue(const http::Request& request, const std::string& key);
// The body as a JSON object (an empty body is an empty object).
std::variant<nlohmann::json, errors::ApiError> parseBody(const http::Request& request);
// The field when it is a string, else empty.
std::string stringField(const nlohmann::json& body, const char* key);
http::Response answer(std::variant<nlohmann::json, errors::ApiError> result, int okStatus = 200);
errors::ApiError invalidEmail();
errors::ApiError weakPassword(int minLength);
// Too many password hashes wait already.
errors::ApiError hashingBusy();

} // namespace tv::auth
