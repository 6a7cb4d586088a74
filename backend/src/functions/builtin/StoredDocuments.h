#pragma once
// The documents a function hands to the assistant's model, read from this
// server's own storage: the caller names a stored object by its signed link
// or its authenticated address, the link's token (when it has one) and the
// caller's right to read the object are checked, and the bytes
// come from the blob store. Nothing is ever fetched from the given address.
//
//   StoredDocumentReader reader(settings, pool, storage::BlobStore(dataDir));
//   auto document = reader.read(call, fileUrl);
//   if (auto* refused = std::get_if<LinkRefused>(&document)) return fail(400, ...);
//   json inline = inlineDocument(std::get<StoredDocument>(document)); // {name, media_type, base64}
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "config/Settings.h"
#include "db/Pool.h"
#include "functions/Registry.h"
#include "functions/builtin/OwnStorageLink.h"
#include "storage/BlobStore.h"

namespace tv::functions {

struct StoredDocument {
    std::string name; // the object name's last segment
    std::string mediaType;
    std::string bytes;
};

class StoredDocumentReader {
public:
    StoredDocumentReader(const config::Settings& settings, db::Pool& pool, storage::BlobStore blobs)
        : settings_(settings), pool_(pool), blobs_(std::move(blobs)) {}

    // The stored document, or why it is refused (for the log; callers answer
    // one plain message). Throws on a database or storage failure.
    std::variant<StoredDocument, LinkRefused> read(const FunctionCall& call,
                                                   const std::string& address) const;

private:
    const config::Settings& settings_;
    db::Pool& pool_;
    storage::BlobStore blobs_;
};

// Standard base64 of the bytes (with padding).
std::string base64(const std::string& bytes);
// The bytes of standard or URL-safe base64 (padding optional); nothing when the text is not base64.
std::optional<std::string> decodeBase64(const std::string& text);

// A document as the model provider receives it: {name, media_type, base64}.
nlohmann::json inlineDocument(const StoredDocument& document);

} // namespace tv::functions
