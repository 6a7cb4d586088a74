#pragma once
// A file stored for the signed-in caller in the private "uploads" bucket, in a
// folder that belongs to nobody ("private/"), so only its uploader and the
// readers of a record naming it reach it. Used by upload-file and
// generate-image, which answer the same addresses.
//
//   auto answer = storeCallerUpload(call, settings, storage, {"poster.png", bytes, "image/png"});
//   // {file_uri, file_url, url, signed_url} or the storage's refusal
#include <string>
#include <string_view>

#include "config/Settings.h"
#include "functions/Registry.h"

namespace tv::http {
struct Response;
}
namespace tv::storage {
class StorageApi;
}

namespace tv::functions {

struct CallerFile {
    std::string fileName; // cleaned before it is used; "file" when empty
    http::BodyBytes bytes; // in memory, or in the request body's file
    std::string contentType;
};

// Stores the file and answers {file_uri (the object's name), file_url and url
// (its authenticated address), signed_url (a link valid an hour, else
// file_url)}; a refusal of storage answers its status and message.
FunctionOutcome storeCallerUpload(const FunctionCall& call, const config::Settings& settings,
                                  storage::StorageApi& storage, const CallerFile& file);

// The failure a storage answer carries: its status and message.
FunctionFailure storageFailure(const http::Response& answer);

} // namespace tv::functions
