#pragma once
// One question to the assistant's model provider, in the contract every
// assistant function shares (backend/README.md, "The model provider"):
// POST /v1/answer {prompt, response_json_schema?, documents?,
// add_context_from_internet?, model?} answers {answer}.
//
//   auto answer = askModel(providers, {{"prompt", "Hello"}}, "invoke-ai");
//   if (auto* failure = std::get_if<FunctionFailure>(&answer)) return *failure; // 503 unset, 502 failed
//   auto value = jsonOfAnswer(std::get<nlohmann::json>(answer));
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "functions/Providers.h"
#include "functions/Registry.h"

namespace tv::functions {

// The provider's `answer`; a failure of 503 (naming the setting) when the
// provider is not configured, 502 when it fails or answers no `answer`.
std::variant<nlohmann::json, FunctionFailure>
askModel(const ProviderSettings& providers, const nlohmann::json& request, const std::string& functionName);

// The JSON value an answer holds: the answer itself unless it is text, else
// the text parsed as JSON with any Markdown code-fence markers removed;
// discarded (is_discarded()) when the text holds no JSON.
nlohmann::json jsonOfAnswer(const nlohmann::json& answer);

} // namespace tv::functions
