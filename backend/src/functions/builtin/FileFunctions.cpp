// create-signed-url and upload-file: the signed links and private uploads of
// the pages' integrations, built on this server's own storage under the same
// rules as its storage routes. A link is made only for a file the caller may
// read, and lives at most signed_url_max_seconds; an upload is the caller's
// own file in the private "uploads" bucket, in a folder that belongs to
// nobody ("private/"), so only its uploader and readers of a record naming it
// reach it.
#include "functions/builtin/Builtins.h"
#include "functions/builtin/CallerUploads.h"
#include "functions/builtin/OwnStorageLink.h"
#include "log/Events.h"
#include "storage/ObjectPath.h"
#include "storage/SignedUrl.h"
#include "storage/StorageApi.h"

namespace tv::functions {

using nlohmann::json;

namespace {

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// The bucket and object a file_path names: a bare path in "uploads", or an address of this server's storage.
std::variant<OwnStorageLink, LinkRefused> objectNamed(const std::string& filePath,
                                                      const std::string& publicUrl) {
    if (filePath.find("://") != std::string::npos)
        return parseOwnObjectAddress(filePath, publicUrl);
    auto name = storage::normaliseObjectName(filePath);
    if (auto* problem = std::get_if<storage::PathProblem>(&name))
        return LinkRefused{problem->message};
    return OwnStorageLink{"uploads", std::get<std::string>(std::move(name)), {}};
}

FunctionOutcome createSignedUrl(const FunctionCall& call, const config::Settings& settings,
                                storage::StorageApi& storage) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto filePath = textField(call.body, "file_path");
    if (filePath.empty())
        return FunctionFailure{400, "file_path is required"};
    auto expiresIn =
        storage::linkLifetime(call.body.contains("expires_in") ? call.body["expires_in"] : json(3600),
                              settings.signedUrlMaxSeconds);
    if (!expiresIn)
        return FunctionFailure{400, "expires_in must be a positive number of seconds"};
    auto target = objectNamed(filePath, settings.publicUrl);
    if (std::holds_alternative<LinkRefused>(target))
        return FunctionFailure{400, "file_path names no stored file of this server"};
    const auto& object = std::get<OwnStorageLink>(target);
    auto signedLink = storage.signObject(call.caller, object.bucket, object.name, *expiresIn);
    if (auto* answer = std::get_if<http::Response>(&signedLink))
        return storageFailure(*answer);
    const auto url =
        withoutTrailingSlash(settings.publicUrl) + "/storage/v1" + std::get<std::string>(signedLink);
    return json{{"signedUrl", url}, {"signed_url", url}, {"expires_in", *expiresIn}};
}

FunctionOutcome uploadFile(const FunctionCall& call, const config::Settings& settings,
                           storage::StorageApi& storage) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    if (!call.file)
        return FunctionFailure{400, "Send the file as multipart form data in the field \"file\""};
    auto answer = storeCallerUpload(call, settings, storage,
                                    {call.file->fileName, call.file->bytes, call.file->contentType});
    if (std::holds_alternative<json>(answer))
        log::line("Functions", "upload-file stored a private file of " +
                                   std::to_string(call.file->bytes.size()) + " bytes");
    return answer;
}

} // namespace

void registerFileFunctions(Registry& registry, const config::Settings& settings,
                           storage::StorageApi& storage) {
    registry.add("create-signed-url", [&settings, &storage](const FunctionCall& call) {
        return createSignedUrl(call, settings, storage);
    });
    registry.add("upload-file", [&settings, &storage](const FunctionCall& call) {
        return uploadFile(call, settings, storage);
    });
}

} // namespace tv::functions
