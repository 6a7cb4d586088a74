// generate-image: a picture drawn by the assistant's model provider from a
// prompt, stored as the caller's private upload. The provider's answer is
// bounded and must be a picture by its first bytes (PNG, JPEG, WebP or GIF),
// whatever type it claims; the stored type is the one the bytes show.
#include <regex>

#include "functions/builtin/Builtins.h"
#include "functions/builtin/CallerUploads.h"
#include "functions/builtin/StoredDocuments.h"
#include "log/Events.h"

namespace tv::functions {

using nlohmann::json;

namespace {

constexpr long kImageTimeoutMilliseconds = 180000;
constexpr std::size_t kMaxImageBytes = 10 * 1024 * 1024;
// The base64 of the largest picture with room for the rest of the JSON.
constexpr std::size_t kMaxReplyBytes = (kMaxImageBytes + 2) / 3 * 4 + 64 * 1024;
constexpr int kMaxSide = 4096;

struct PictureKind {
    const char* contentType;
    const char* extension;
};

// The picture kind the bytes begin with; nothing for anything else.
std::optional<PictureKind> pictureKindOf(std::string_view bytes) {
    auto startsWith = [&](std::string_view magic, std::size_t at = 0) {
        return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
    };
    if (startsWith(std::string_view("\x89PNG\r\n\x1a\n", 8)))
        return PictureKind{"image/png", "png"};
    if (startsWith("\xff\xd8\xff"))
        return PictureKind{"image/jpeg", "jpg"};
    if (startsWith("RIFF") && startsWith("WEBP", 8))
        return PictureKind{"image/webp", "webp"};
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return PictureKind{"image/gif", "gif"};
    return std::nullopt;
}

// "WIDTHxHEIGHT" with both sides between 1 and kMaxSide.
bool isSize(const std::string& size) {
    static const std::regex form("([1-9][0-9]{0,3})x([1-9][0-9]{0,3})");
    std::smatch parts;
    return std::regex_match(size, parts, form) && std::stoi(parts[1]) <= kMaxSide &&
           std::stoi(parts[2]) <= kMaxSide;
}

FunctionFailure providerFailed(const std::string& why) {
    log::line("Functions", "generate-image: the model provider failed: " + why);
    return FunctionFailure{502, "The assistant's model provider failed (" + why + ")"};
}

FunctionOutcome generateImage(const FunctionCall& call, const config::Settings& settings,
                              const ProviderSettings& providers, storage::StorageApi& storage) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto prompt = textField(call.body, "prompt");
    if (prompt.empty())
        return FunctionFailure{400, "prompt is required"};
    json request{{"prompt", prompt}};
    if (call.body.contains("size") && !call.body["size"].is_null()) {
        const auto size = textField(call.body, "size");
        if (!isSize(size))
            return FunctionFailure{400, "size must be WIDTHxHEIGHT, each side at most 4096"};
        request["size"] = size;
    }
    auto endpoint = providers.require(ProviderKind::Model);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
        return FunctionFailure{503, missing->message};
    auto reply = postJson(std::get<ProviderEndpoint>(endpoint), "/v1/image", request,
                          kImageTimeoutMilliseconds, kMaxReplyBytes);
    if (reply.status != 200)
        return providerFailed(reply.status == 0 ? reply.error : "status " + std::to_string(reply.status));
    const auto image = reply.body.is_object() ? reply.body.value("image", json()) : json();
    const auto encoded = image.is_object() ? textField(image, "base64") : std::string();
    auto bytes = encoded.empty() ? std::nullopt : decodeBase64(encoded);
    if (!bytes || bytes->empty())
        return providerFailed("no image");
    if (bytes->size() > kMaxImageBytes)
        return providerFailed("an image over " + std::to_string(kMaxImageBytes) + " bytes");
    auto kind = pictureKindOf(*bytes);
    if (!kind)
        return providerFailed("an answer that is not a PNG, JPEG, WebP or GIF picture");
    auto stored =
        storeCallerUpload(call, settings, storage,
                          {std::string("generated-image.") + kind->extension, *bytes, kind->contentType});
    if (std::holds_alternative<json>(stored))
        log::line("Functions",
                  "generate-image stored a picture of " + std::to_string(bytes->size()) + " bytes");
    return stored;
}

} // namespace

void registerImageFunctions(Registry& registry, const config::Settings& settings,
                            const ProviderSettings& providers, storage::StorageApi& storage) {
    registry.add("generate-image", [&settings, &providers, &storage](const FunctionCall& call) {
        return generateImage(call, settings, providers, storage);
    });
}

} // namespace tv::functions
