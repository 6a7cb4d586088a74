/*
 * Stores a caller's file under a fresh object name and answers the addresses it can be reached by.
 * The object is stored first and signed afterwards, both on behalf of the caller; a refusal to
 * store ends the call with the storage's own status.
 */
#include "functions/builtin/CallerUploads.h"

#include <chrono>

#include "auth/Passwords.h"
#include "functions/builtin/AdvanceMail.h"
#include "http/Url.h"
#include "storage/StorageApi.h"

namespace tv::functions {

using nlohmann::json;

namespace {

constexpr std::int64_t kUploadLinkSeconds = 3600;

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// Each segment of an object name percent-encoded, the slashes kept.
std::string encodedObjectName(const std::string& name) {
    std::string encoded;
    // Running while start <= size keeps a trailing slash, as "a/" ends with an empty segment. For
    // "private/x.png" start goes 0, 8, 14, and 14 is past the 13 characters.
    for (std::size_t start = 0; start <= name.size();) {
        const auto slash = std::min(name.find('/', start), name.size());
        encoded +=
            (start ? "/" : "") + http::percentEncode(std::string_view(name).substr(start, slash - start));
        start = slash + 1;
    }
    return encoded;
}

} // namespace

FunctionFailure storageFailure(const http::Response& answer) {
    // Parsing does not throw here; an answer that is not a JSON object gets the general message
    // below.
    auto body = json::parse(answer.body, nullptr, false);
    auto message = body.is_object() ? body.value("message", std::string()) : std::string();
    return FunctionFailure{answer.status,
                           message.empty() ? std::string("Storage refused the request") : message};
}

FunctionOutcome storeCallerUpload(const FunctionCall& call, const config::Settings& settings,
                                  storage::StorageApi& storage, const CallerFile& file) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const auto fileName = file.fileName.empty() ? std::string("file") : file.fileName;
    // The time and eight characters of a random id keep equal file names apart, even within one
    // millisecond.
    const auto name = "private/" + std::to_string(millis) + "-" + auth::randomUuid().substr(0, 8) + "-" +
                      cleanFileName(fileName);
    auto stored = storage.storeObject(
        call.caller, {"uploads", name, file.bytes, file.contentType, "", std::nullopt, false});
    if (auto* answer = std::get_if<http::Response>(&stored))
        return storageFailure(*answer);
    const auto base = withoutTrailingSlash(settings.publicUrl) + "/storage/v1";
    const auto address = base + "/object/authenticated/uploads/" + encodedObjectName(name);
    auto signedLink = storage.signObject(call.caller, "uploads", name, kUploadLinkSeconds);
    // The file is already stored at this point, so a failed signing does not fail the upload;
    // signed_url then holds the plain address, which still asks for authentication.
    const auto link =
        std::holds_alternative<std::string>(signedLink) ? base + std::get<std::string>(signedLink) : address;
    // file_uri is the raw object name, while the addresses carry it percent-encoded.
    return json{{"file_uri", name}, {"file_url", address}, {"url", address}, {"signed_url", link}};
}

} // namespace tv::functions
