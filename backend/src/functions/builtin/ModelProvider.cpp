/*
 * Sends one question to the configured model provider and turns its answer into JSON. askModel
 * looks up the endpoint, posts the request and yields either the raw answer or a failure with an
 * HTTP status. jsonOfAnswer then takes that raw answer and, when it is text, strips the fences
 * before parsing.
 */
#include "functions/builtin/ModelProvider.h"

#include "http/JsonReader.h"
#include "log/Events.h"

namespace tv::functions {

namespace {

constexpr long kProviderTimeoutMilliseconds = 180000;

// Removes every "```" marker, with or without "json" and the line break after it.
std::string withoutCodeFences(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "```") != 0) {
            out.push_back(text[i++]);
            continue;
        }
        i += 3;
        // After a closing marker i may equal the text's length, which compare accepts as a start.
        // A fenced {} tagged json comes out as {} and one line break.
        if (text.compare(i, 4, "json") == 0)
            i += 4;
        if (i < text.size() && text[i] == '\n')
            ++i;
    }
    return out;
}

} // namespace

std::variant<nlohmann::json, FunctionFailure>
askModel(const ProviderSettings& providers, const nlohmann::json& request, const std::string& functionName) {
    auto endpoint = providers.require(ProviderKind::Model);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
        return FunctionFailure{503, missing->message};
    auto reply =
        postJson(std::get<ProviderEndpoint>(endpoint), "/v1/answer", request, kProviderTimeoutMilliseconds);
    if (reply.status != 200 || !reply.body.is_object() || !reply.body.contains("answer")) {
        // Status 0 is reported with the reply's error text. A 200 reply without an answer also
        // lands here and reads "status 200".
        auto why = reply.status == 0 ? reply.error : "status " + std::to_string(reply.status);
        log::line("Functions", functionName + ": the model provider failed: " + why);
        return FunctionFailure{502, "The assistant's model provider failed (" + why + ")"};
    }
    return reply.body["answer"];
}

nlohmann::json jsonOfAnswer(const nlohmann::json& answer) {
    if (!answer.is_string())
        return answer;
    return http::readJson(withoutCodeFences(answer.get<std::string>())).valueOr();
}

} // namespace tv::functions
