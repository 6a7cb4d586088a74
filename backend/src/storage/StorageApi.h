#pragma once
// The /storage/v1 protocol of the storage client: upload (multipart or raw
// body, x-upsert), download of authenticated and public objects, signed links,
// signed upload addresses, listing, move, copy and removal. Object metadata lives in storage.objects under
// row-level security; the bytes live in the BlobStore.
//
//   StorageApi storage(settings, {dataDir, maxObjectBytes}, pool);
//   router.mount("/storage/v1", [&](auto& r, auto& sub) { return storage.handle(r, sub); });
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <string>

#include "config/Settings.h"
#include "db/Pool.h"
#include "http/Message.h"
#include "identity/ApiKeys.h"
#include "storage/BlobStore.h"

namespace tv::storage {

// One object to store, as the upload routes read it from a request.
struct ObjectUpload {
    std::string bucket;
    std::string name; // normalised
    http::BodyBytes bytes;
    std::string contentType;
    std::string cacheControl;
    std::optional<std::string> metadata;
    bool upsert = false;
};

struct StorageSettings {
    std::string dataDir;
    std::size_t maxObjectBytes = 50 * 1024 * 1024;
};

class StorageApi {
public:
    StorageApi(const config::Settings& settings, StorageSettings storage, db::Pool& pool)
        : settings_(settings), storage_(std::move(storage)), pool_(pool), blobs_(storage_.dataDir) {}

    // Creates the data folder; answers a problem when it cannot be used.
    std::optional<std::string> prepare() const;

    http::Response handle(const http::Request& request, const std::string& subPath);

    // What the upload and signing routes do, for the edge functions that offer the same under the
    // same rules (the caller's row rules decide): the stored object's id, or the storage error answer.
    // `first`, when given, runs before the insert in the same transaction (a failing one stores nothing).
    std::variant<std::string, http::Response>
    storeObject(const identity::Identity& caller, ObjectUpload upload,
                const std::optional<db::Statement>& first = std::nullopt);
    // The link's path below /storage/v1 ("/object/sign/…?token=…"), at most signed_url_max_seconds long.
    std::variant<std::string, http::Response> signObject(const identity::Identity& caller,
                                                         const std::string& bucket, const std::string& name,
                                                         std::int64_t expiresIn);

private:
    // A move or copy as the storage client asks for it.
    struct Transfer {
        std::string fromBucket, fromName, toBucket, toName;
        bool keepMetadata = true;
        std::optional<std::string> metadata; // used when keepMetadata is false
    };

    std::variant<ObjectUpload, http::Response> readUpload(const http::Request& request,
                                                          const std::string& target, bool upsert);
    http::Response upload(const http::Request& request, const identity::Identity& caller,
                          const std::string& target, bool upsert);
    http::Response download(const http::Request& request, const identity::Identity* caller,
                            const std::string& target, bool publicOnly);
    http::Response signOne(const http::Request& request, const identity::Identity& caller,
                           const std::string& target);
    http::Response signMany(const http::Request& request, const identity::Identity& caller,
                            const std::string& bucket);
    http::Response signedDownload(const http::Request& request, const std::string& target);
    http::Response list(const http::Request& request, const identity::Identity& caller,
                        const std::string& bucket);
    http::Response removeMany(const http::Request& request, const identity::Identity& caller,
                              const std::string& bucket);
    http::Response removeOne(const identity::Identity& caller, const std::string& target);
    // Signed upload addresses: made by a user who may store the object, used once by anyone.
    http::Response makeUploadAddress(const http::Request& request, const identity::Identity& caller,
                                     const std::string& target);
    http::Response uploadToAddress(const http::Request& request, const std::string& target);
    std::variant<Transfer, http::Response> readTransfer(const http::Request& request);
    http::Response move(const http::Request& request, const identity::Identity& caller);
    http::Response copy(const http::Request& request, const identity::Identity& caller);
    http::Response info(const identity::Identity& caller, const std::string& target);
    http::Response buckets(const identity::Identity& caller, const std::string& bucket);

    // Sends the bytes of the one object the query found (its row: blob_key, content_type,
    // cache_control, size, updated_at, name); "not found" when it found none.
    http::Response sendObject(const http::Request& request, db::Outcome outcome);
    // The signed link's path; `signer` (a user, or the service) is named in its token.
    std::string signedPath(const std::string& bucket, const std::string& name, std::int64_t expiresIn,
                           const identity::Identity& signer) const;

    const config::Settings& settings_;
    StorageSettings storage_;
    db::Pool& pool_;
    BlobStore blobs_;
};

} // namespace tv::storage
