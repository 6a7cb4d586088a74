/*
 * Turns storage failures into JSON answers with one common body. The named helpers each fix a
 * status and error word and pass them to storageError. fromDatabase picks among them for a failed
 * statement: its tests run from top to bottom and the first match decides, so their order matters.
 */
#include "storage/StorageErrors.h"

#include "log/Events.h"

namespace tv::storage {

http::Response storageError(int status, const std::string& error, const std::string& message) {
    // The status goes out twice: as the HTTP status and as text in the body, so 404 also becomes
    // "404".
    return http::jsonResponse(
        status, {{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}});
}

http::Response objectNotFound() {
    return storageError(404, "not_found", "Object not found");
}
http::Response bucketNotFound() {
    return storageError(404, "Bucket not found", "Bucket not found");
}
http::Response invalidInput(const std::string& message) {
    return storageError(400, "InvalidKey", message);
}
http::Response invalidSignature(const std::string& message) {
    return storageError(400, "InvalidJWT", message);
}
http::Response payloadTooLarge() {
    return storageError(413, "Payload too large", "The object exceeded the maximum allowed size");
}
http::Response duplicateObject() {
    return storageError(409, "Duplicate", "The resource already exists");
}
http::Response unauthorised(const std::string& message) {
    return storageError(403, "Unauthorized", message);
}
http::Response storageUnavailable() {
    return storageError(503, "DatabaseError", "Could not connect with the database");
}
http::Response internalFailure() {
    return storageError(500, "InternalError", "Internal storage failure");
}

http::Response fromDatabase(const db::PgError& error) {
    // Tested before the SQLSTATE, so a lost connection answers 503 whatever code the error
    // carries.
    if (error.connectionLost())
        return storageUnavailable();
    // PostgreSQL also uses 42501 for missing grants, which get this same row-level security text.
    if (error.sqlstate == "42501")
        return unauthorised("new row violates row-level security policy");
    if (errors::statusForSqlState(error.sqlstate, true) == 401)
        return storageError(401, "InvalidJWT", error.message); // the token's session has ended
    if (error.sqlstate == "TVU01")
        return invalidSignature(error.message); // a signed upload address spent or expired
    if (error.sqlstate == "23505")
        return duplicateObject();
    // A foreign key violation; whichever key failed, the answer names the bucket.
    if (error.sqlstate == "23503")
        return bucketNotFound();
    // A failed check constraint, or any code of class 22 (data exceptions): rfind from position 0
    // matches only at the start, so 22001 passes and 23505 would not.
    if (error.sqlstate == "23514" || error.sqlstate.rfind("22", 0) == 0)
        return invalidInput("The object name or its data is not valid");
    // The database's own text goes to the log here; the client gets only the fixed 500 message.
    log::line("Storage", "database error " + error.sqlstate + ": " + error.message);
    return internalFailure();
}

} // namespace tv::storage
