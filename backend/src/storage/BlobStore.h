#pragma once
// The bytes of stored objects, on disk under the data folder. Objects are
// kept under random keys chosen by the server (never under their names), so
// no request text ever becomes a file path. A write goes to a temporary file
// in the same folder tree, is flushed, and is then renamed into place: a
// reader sees either the whole object or none.
//
//   BlobStore store("/var/lib/tourvane/storage");
//   auto key = store.write("uploads", bytes);   // "uploads/3f/3fa9…"
//   auto bytes = store.read(*key);
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "http/Message.h"
#include "http/RequestBody.h"

namespace tv::storage {

struct BlobError {
    std::string message;
};

class BlobStore {
public:
    explicit BlobStore(std::string root) : root_(std::move(root)) {}

    // Creates the folder tree; answers a problem when it cannot be written.
    std::optional<BlobError> prepare() const;

    // Stores the bytes under a fresh key and answers the key. Bytes in a
    // request's body file are copied from there, never loaded whole.
    std::variant<std::string, BlobError> write(const std::string& bucket, const http::BodyBytes& bytes) const;
    // Stores a copy of the bytes under `key` under a fresh key of `bucket` and answers it.
    std::variant<std::string, BlobError> copy(const std::string& bucket, const std::string& key) const;
    std::variant<std::string, BlobError> read(const std::string& key) const;
    // The object opened for sending, all of it; sent a window at a time (never read whole).
    std::variant<std::shared_ptr<http::FileSpan>, BlobError> open(const std::string& key) const;
    // Removing a missing key is not an error.
    void remove(const std::string& key) const;

    const std::string& root() const { return root_; }

private:
    std::string pathOf(const std::string& key) const;
    // Writes a fresh object through `fill` (given the open temporary file) and moves it into place.
    std::variant<std::string, BlobError> place(const std::string& bucket,
                                               const std::function<bool(int)>& fill) const;
    std::string root_;
};

// Whether a key has the shape write() makes (bucket/xx/32 hex digits).
bool validBlobKey(std::string_view key);

} // namespace tv::storage
