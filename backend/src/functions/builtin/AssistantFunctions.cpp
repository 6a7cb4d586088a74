// The assistant for any page: invoke-ai answers a prompt, optionally about
// stored documents or one inline document, as text or as JSON following a
// schema; extract-file-data reads the data of one stored document into JSON.
//
// Documents named by address must be this server's own (StoredDocuments.h):
// anything else is refused (400) before the provider is consulted, and the
// server never requests a given address. Both speak the one model-provider
// contract (backend/README.md, "The model provider").
//
//   invoke-ai {prompt, file_urls?, response_json_schema?, add_context_from_internet?, inline_image?, model?}
//     → the answer's JSON value with a schema, else {text}
//   extract-file-data {file_url, response_json_schema?} → {status: "success", output}
#include <sodium.h>

#include <memory>
#include <optional>

#include "functions/builtin/Builtins.h"
#include "functions/builtin/ModelProvider.h"
#include "functions/builtin/StoredDocuments.h"
#include "log/Events.h"

namespace tv::functions {

using nlohmann::json;

namespace {

constexpr const char* kInvokeName = "invoke-ai";
constexpr const char* kExtractName = "extract-file-data";
constexpr const char* kRefusedFiles = "file_urls must name stored files";
constexpr const char* kRefusedFile = "file_url must name a stored file";
constexpr const char* kNotJson = "The assistant's answer was not the JSON that was asked for";
constexpr const char* kBadSchema = "response_json_schema must be a JSON schema object";
constexpr const char* kExtractPrompt =
    "Read the attached document and answer the data it holds as one JSON object. Use null for anything the "
    "document does not give.";
constexpr const char* kExtractPromptWithSchema =
    "Read the attached document and answer the data it holds as one JSON object following the given schema. "
    "Use null for anything the document does not give.";

// A member that is absent or null counts as not given.
const json* member(const json& body, const char* key) {
    // The order matters: contains and the key lookup need an object, and looking up a missing key
    // on a const json value is undefined behaviour, so both tests come before body[key].
    if (!body.is_object() || !body.contains(key) || body[key].is_null())
        return nullptr;
    // Points into the body itself, not at a copy, so the result may be used only while the call's
    // body lives. invoke and extract keep such pointers until they answer.
    return &body[key];
}

// Checks the text by decoding it fully and dropping the bytes; invoke passes the original text on.
// Empty text is refused here, because it would otherwise decode successfully to nothing.
bool isBase64(const std::string& text) {
    if (text.empty())
        return false;
    // Base64 turns four characters into at most three bytes, so a buffer as long as the text is
    // large enough: 8 characters need at most 6 bytes.
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Line breaks are skipped, and the original variant demands padding: "SGk=" passes, "SGk" does
    // not. Given an end pointer, libsodium reports success even when it stops at a foreign
    // character, so the end must also be compared: "SGk=!" decodes but stops one character early
    // and is refused.
    return sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                             text.size(), "\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) == 0 &&
           end == text.data() + text.size();
}

// Holds what both functions need and keeps no state between calls: the public methods are const
// and build their request and documents locally. Both go through readDocument, askModel and
// jsonOfAnswer, and differ in what they require of the input and of the answer.
class AssistantFunctions {
public:
    AssistantFunctions(const config::Settings& settings, db::Pool& pool, const ProviderSettings& providers,
                       storage::BlobStore blobs)
        : documents_(settings, pool, std::move(blobs)), providers_(providers) {}

    // Builds the request step by step and returns at the first bad field, so the model is asked
    // only once the whole input has been accepted. Optional fields that were not given are left
    // out of the request rather than sent as null.
    FunctionOutcome invoke(const FunctionCall& call) const {
        if (!call.signedIn())
            return FunctionFailure{401, "Not authenticated"};
        const auto prompt = textField(call.body, "prompt");
        if (prompt.empty())
            return FunctionFailure{400, "prompt is required"};
        json request = {{"prompt", prompt}};
        // Kept beyond this check: whether a schema was given also decides, after the model has
        // answered, if the reply is returned as text or read as JSON.
        const auto* schema = member(call.body, "response_json_schema");
        if (schema && !schema->is_object())
            return FunctionFailure{400, kBadSchema};
        if (schema)
            request["response_json_schema"] = *schema;
        if (const auto* internet = member(call.body, "add_context_from_internet")) {
            // Only a real JSON boolean is accepted; the text "true" or the number 1 gets a 400
            // instead of being converted.
            if (!internet->is_boolean())
                return FunctionFailure{400, "add_context_from_internet must be true or false"};
            request["add_context_from_internet"] = *internet;
        }
        if (const auto model = textField(call.body, "model"); !model.empty())
            request["model"] = model;

        // The inline image comes first, then the stored files in the order of file_urls. Both end
        // up in the same list, so the model request has one form for documents of either origin.
        json documents = json::array();
        if (const auto* image = member(call.body, "inline_image")) {
            const auto data = textField(*image, "base64");
            const auto mediaType = textField(*image, "media_type");
            if (mediaType.empty() || !isBase64(data))
                return FunctionFailure{400, "inline_image needs base64 bytes and a media_type"};
            documents.push_back({{"name", "inline"}, {"media_type", mediaType}, {"base64", data}});
        }
        if (const auto* urls = member(call.body, "file_urls")) {
            if (!urls->is_array())
                return FunctionFailure{400, kRefusedFiles};
            for (const auto& url : *urls) {
                // One refused address fails the whole call, even when earlier ones were read, so
                // an answer is never based on part of the named files. The caller gets the same
                // message for each refusal; the reason goes to the log.
                auto document = readDocument(call, url, kInvokeName);
                if (!document)
                    return FunctionFailure{400, kRefusedFiles};
                documents.push_back(inlineDocument(*document));
            }
        }
        // An empty file_urls list is accepted and counts as no documents: the key is then missing
        // from the request.
        if (!documents.empty())
            request["documents"] = std::move(documents);

        // The answer holds either a failure, which is handed to the caller unchanged, or the
        // model's reply. The failure must be ruled out first, since std::get would throw on the
        // wrong alternative.
        auto answer = askModel(providers_, request, kInvokeName);
        if (auto* failure = std::get_if<FunctionFailure>(&answer))
            return *failure;
        const auto& reply = std::get<json>(answer);
        // A text reply is used as it is, because dump would add quotes and escapes to it. Any
        // other JSON is printed, so a reply of {"a":1} comes back as the text {"a":1}.
        if (!schema)
            return json{{"text", reply.is_string() ? reply.get<std::string>() : reply.dump()}};
        auto value = jsonOfAnswer(reply);
        // A discarded value is the JSON library's mark for a failed parse. Any value that did
        // parse is returned, an array or a number included, whereas extract insists on an object.
        if (value.is_discarded()) {
            log::line("Functions", std::string(kInvokeName) + ": the model answered no JSON");
            return FunctionFailure{502, kNotJson};
        }
        return value;
    }

    // Unlike invoke, this needs exactly one stored document and takes no prompt from the caller;
    // the schema only selects between two fixed prompts and is sent along when given.
    FunctionOutcome extract(const FunctionCall& call) const {
        if (!call.signedIn())
            return FunctionFailure{401, "Not authenticated"};
        const auto* schema = member(call.body, "response_json_schema");
        if (schema && !schema->is_object())
            return FunctionFailure{400, kBadSchema};
        const auto* url = member(call.body, "file_url");
        if (!url)
            return FunctionFailure{400, "file_url is required"};
        auto document = readDocument(call, *url, kExtractName);
        if (!document)
            return FunctionFailure{400, kRefusedFile};
        // The explicit array keeps the single document in a list, the same form invoke sends.
        json request = {{"prompt", schema ? kExtractPromptWithSchema : kExtractPrompt},
                        {"documents", json::array({inlineDocument(*document)})}};
        if (schema)
            request["response_json_schema"] = *schema;
        auto answer = askModel(providers_, request, kExtractName);
        if (auto* failure = std::get_if<FunctionFailure>(&answer))
            return *failure;
        auto output = jsonOfAnswer(std::get<json>(answer));
        // One test covers two cases: an answer that could not be parsed is not an object either,
        // so both end in the 502.
        if (!output.is_object()) {
            log::line("Functions", std::string(kExtractName) + ": the model answered no JSON object");
            return FunctionFailure{502, kNotJson};
        }
        return json{{"status", "success"}, {"output", std::move(output)}};
    }

private:
    // The stored document an address names, or nothing (logged) when it is refused.
    std::optional<StoredDocument> readDocument(const FunctionCall& call, const json& address,
                                               const char* functionName) const {
        // Tested first because get<std::string> throws on a number, null or object, which would
        // turn a bad request into an exception.
        if (!address.is_string()) {
            log::line("Functions",
                      std::string(functionName) + ": refused a document address that is not text");
            return std::nullopt;
        }
        auto document = documents_.read(call, address.get<std::string>());
        if (auto* refused = std::get_if<LinkRefused>(&document)) {
            log::line("Functions",
                      std::string(functionName) + ": refused the document link: " + refused->reason);
            return std::nullopt;
        }
        return std::get<StoredDocument>(std::move(document));
    }

    StoredDocumentReader documents_;
    // A reference, not a copy: the provider settings must outlive this object, and so the
    // registered handlers that keep it alive.
    const ProviderSettings& providers_;
};

} // namespace

void registerAssistantFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                const ProviderSettings& providers, const std::string& storageDir) {
    // Both handlers capture the shared pointer by value, so the one instance, with its blob store,
    // lives as long as either of them. The pointer is to const, which allows only the const
    // methods to be called.
    auto functions =
        std::make_shared<const AssistantFunctions>(settings, pool, providers, storage::BlobStore(storageDir));
    registry.add(kInvokeName, [functions](const FunctionCall& call) { return functions->invoke(call); });
    registry.add(kExtractName, [functions](const FunctionCall& call) { return functions->extract(call); });
}

} // namespace tv::functions
