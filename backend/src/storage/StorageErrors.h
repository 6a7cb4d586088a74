#pragma once
// Failures of the storage protocol in the shape the storage client reads:
// {"statusCode": "404", "error": "not_found", "message": "Object not found"}.
#include <string>

#include "db/Pool.h"
#include "http/Message.h"

namespace tv::storage {

http::Response storageError(int status, const std::string& error, const std::string& message);

http::Response objectNotFound();
http::Response bucketNotFound();
http::Response invalidInput(const std::string& message);
http::Response invalidSignature(const std::string& message);
http::Response payloadTooLarge();
http::Response duplicateObject();
http::Response unauthorised(const std::string& message);
http::Response storageUnavailable();
http::Response internalFailure();

// A failed statement mapped onto the storage catalogue (row-level security
// refusals, duplicates, unknown buckets, lost connections).
http::Response fromDatabase(const db::PgError& error);

} // namespace tv::storage
