/*
 * Answers the storage HTTP routes by pairing rows of storage.objects with bytes kept in blobs_.
 * handle() picks the route; the object handlers normalise the path, run SQL and turn the outcome
 * into JSON or a file. Work done for a caller goes through runAsCaller(), where row-level security
 * decides; public reads, signed links and the lookup of upload addresses use runAsService() with
 * conditions of their own. Bytes are written before their row and removed again if the row is
 * refused, while a delete takes the row first and the bytes after it, so a row is not left
 * pointing at bytes these steps removed.
 */
#include "storage/StorageApi.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>
#include <set>

#include "db/SqlFragment.h"
#include "http/JsonReader.h"
#include "http/Url.h"
#include "identity/Jwt.h"
#include "log/Events.h"
#include "storage/CallerScope.h"
#include "storage/ContentType.h"
#include "storage/Multipart.h"
#include "storage/ObjectPath.h"
#include "storage/SignedUrl.h"
#include "storage/StorageErrors.h"

namespace tv::storage {

using nlohmann::json;

namespace {

// One byte range of a Range header (RFC 9110: "bytes=first-last", "bytes=first-" or "bytes=-suffix") over an
// object of `size` bytes. Anything else (another unit, several ranges, a malformed value) is ignored and the
// whole object sent; a range that starts past the end is unsatisfiable.
struct ByteRange {
    // With both flags false, as in a default ByteRange, the header is ignored and the whole object
    // is sent.
    bool wanted = false;
    bool unsatisfiable = false;
    // first and length mean something only when wanted is set; both count bytes from the start of
    // the object.
    std::size_t first = 0;
    std::size_t length = 0;
};

std::optional<std::size_t> decimal(std::string_view digits) {
    // Eighteen digits stay below 10^18, so the sum cannot overflow a 64-bit size_t. Longer numbers
    // are treated as malformed, not clamped.
    if (digits.empty() || digits.size() > 18)
        return std::nullopt;
    std::size_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

ByteRange byteRange(std::string_view header, std::size_t size) {
    constexpr std::string_view unit = "bytes=";
    if (header.size() < unit.size())
        return {};
    // The unit is matched without regard to case, so "Bytes=0-99" works too. The length check
    // above keeps header[i] in bounds.
    for (std::size_t i = 0; i < unit.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != unit[i])
            return {};
    auto spec = header.substr(unit.size());
    auto dash = spec.find('-');
    if (dash == std::string_view::npos)
        return {};
    auto firstText = spec.substr(0, dash);
    auto lastText = spec.substr(dash + 1);
    ByteRange range;
    // An empty first part is the suffix form, which counts back from the end: "bytes=-500" of a
    // 2000-byte object starts at 1500.
    if (firstText.empty()) {
        auto suffix = decimal(lastText);
        if (!suffix)
            return {};
        if (*suffix == 0 || size == 0)
            return {.unsatisfiable = true};
        // A suffix longer than the object is cut to its size, so "bytes=-500" of 200 bytes starts
        // at 0 and covers everything. Without the min the subtraction would wrap.
        range.first = size - std::min(*suffix, size);
    } else {
        auto first = decimal(firstText);
        auto last = lastText.empty() ? std::optional<std::size_t>(size ? size - 1 : 0) : decimal(lastText);
        if (!first || !last || *last < *first)
            return {};
        if (*first >= size)
            return {.unsatisfiable = true};
        range.first = *first;
        // Both ends are inclusive, hence the + 1, and a last byte past the end is pulled back. For
        // 1000 bytes, "bytes=900-1999" gives first 900 and length 999 - 900 + 1 = 100.
        range.length = std::min(*last, size - 1) - *first + 1;
        range.wanted = true;
        return range;
    }
    range.length = size - range.first;
    range.wanted = true;
    return range;
}

// Columns of an object row, in the order sendObject() and objectJson() read them.
const std::string kObjectColumns =
    "o.blob_key, o.content_type, coalesce(o.cache_control, 'max-age=3600'), o.size::text, "
    "to_char(o.updated_at AT TIME ZONE 'UTC', 'Dy, DD Mon YYYY HH24:MI:SS \"GMT\"'), o.name, o.id::text, " +
    db::isoTimestamp("o.created_at") + ", " + db::isoTimestamp("o.updated_at") + ", " +
    db::isoTimestamp("o.last_accessed_at") + ", o.bucket_id, o.owner, o.metadata::text";

// Positions in the select list of kObjectColumns, counted from 0. Rows are read by number, so a
// column added or moved in one place must change in the other as well, or fields are silently
// mixed up.
enum ObjectColumn {
    kBlobKey,
    kContentType,
    kCacheControl,
    kSize,
    kHttpDate,
    kName,
    kId,
    kCreated,
    kUpdated,
    kAccessed,
    kBucket,
    kOwner,
    kMetadata
};

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr() clamps to the text's length, so a text shorter than the prefix compares unequal and
    // does not throw.
    return text.substr(0, prefix.size()) == prefix;
}

std::string newUuid() {
    unsigned char b[16];
    randombytes_buf(b, sizeof b);
    // These two lines set the version 4 and variant bits of a random UUID and leave the other bits
    // alone: 0xab becomes 0x4b in byte 6, and 0xff becomes 0xbf in byte 8.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Dashes go in before bytes 4, 6, 8 and 10, which gives the usual 8-4-4-4-12 grouping of
        // hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 0xf]);
    }
    return out;
}

// A content type is echoed in a header later: keep it to one printable line.
std::string cleanHeaderValue(std::string_view value, std::string_view fallback) {
    if (value.empty() || value.size() > 255)
        return std::string(fallback);
    // Control characters, line breaks among them, would let a value spill into another header
    // line. Reading the bytes as unsigned keeps those above 0x7e from turning negative and passing
    // as small.
    for (unsigned char c : value)
        if (c < 0x20 || c > 0x7e)
            return std::string(fallback);
    return std::string(value);
}

std::string queryValue(const http::Request& request, const std::string& key, bool* present = nullptr) {
    for (const auto& [k, v] : http::parseQuery(request.query)) {
        // The first parameter of that name wins. `present` tells an empty value from a missing
        // one, which sendObject() needs for "download".
        if (k == key) {
            if (present)
                *present = true;
            return v;
        }
    }
    if (present)
        *present = false;
    return {};
}

std::optional<json> parseJsonBody(const http::Request& request) {
    // No body counts as an empty object, so a route whose fields are all optional, such as list(),
    // falls back to its defaults. A body that is not an object gives nullopt.
    if (request.body.empty())
        return json::object();
    auto parsed = http::readJson(request.body).valueOr();
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

json objectMetadata(const db::Result& r, int row) {
    // The ETag is the last 32 characters of the blob key in quotes, built the same way in
    // sendObject(), so a listing and a download agree. A key must have at least 32 characters, or
    // the subtraction wraps and substr() throws.
    return {{"eTag", "\"" + r.text(row, kBlobKey).substr(r.text(row, kBlobKey).size() - 32) + "\""},
            {"size", std::stoll(r.text(row, kSize))},
            {"mimetype", r.text(row, kContentType)},
            {"cacheControl", r.text(row, kCacheControl)},
            {"lastModified", r.text(row, kUpdated)},
            {"contentLength", std::stoll(r.text(row, kSize))},
            {"httpStatusCode", 200}};
}

json userMetadata(const db::Result& r, int row) {
    if (r.isNull(row, kMetadata))
        return nullptr;
    // Parsed with exceptions off: text that is not JSON comes back as discarded and is reported as
    // null, so one odd row cannot fail a whole listing.
    auto parsed = json::parse(r.text(row, kMetadata), nullptr, false);
    return parsed.is_discarded() ? json(nullptr) : parsed;
}

// The object row of `name` in `bucket`; `condition` narrows it further.
db::Statement selectObject(const std::string& bucket, const std::string& name,
                           const std::string& condition = "") {
    // The bucket and name take $1 and $2, so a condition with values of its own starts at $3 and
    // its caller appends them to params, as signedDownload() does.
    return {"SELECT " + kObjectColumns + " FROM storage.objects o WHERE o.bucket_id = $1 AND o.name = $2" +
                condition,
            {bucket, name}};
}

// The first statement's result when it holds exactly one row; otherwise the answer: the
// database's error, or "not found".
std::variant<db::Result, http::Response> oneObjectRow(db::Outcome outcome) {
    if (auto* e = std::get_if<db::PgError>(&outcome))
        return fromDatabase(*e);
    auto& result = std::get<std::vector<db::Result>>(outcome).front();
    // Row-level security hides rows without raising an error, so an object the caller may not see
    // gets the same "not found" as one that does not exist.
    if (result.rows() != 1)
        return objectNotFound();
    // Moved out of the local outcome, which ends with this function; callers own the row they get.
    return std::move(result);
}

// The statement that stores an object row as the caller (its owner): row-level security decides
// whether the caller may store, or with `upsert` replace, it. Answers the id and the replaced bytes' key.
db::Statement insertObject(const ObjectUpload& upload, const std::string& id, const std::string& size,
                           const std::string& contentType, const std::string& cacheControl,
                           const std::string& blobKey, const std::optional<std::string>& metadata) {
    // All parts of one Postgres statement see the same snapshot, so `previous` still reads the old
    // blob key although the insert replaces it. On a conflict the listed columns alone change: the
    // row keeps its id, owner and created_at, and the id returned is the existing one, not $1.
    // Without upsert a taken name breaks the unique constraint and comes back as a database error.
    const std::string insert =
        "WITH previous AS (SELECT blob_key FROM storage.objects WHERE bucket_id = $2 AND name = $3) "
        "INSERT INTO storage.objects AS o (id, bucket_id, name, owner, size, content_type, cache_control, "
        "blob_key, metadata) "
        "VALUES ($1::uuid, $2, $3, auth.uid()::text, $4::bigint, $5, $6, $7, $8::jsonb) " +
        std::string(upload.upsert
                        ? "ON CONFLICT (bucket_id, name) DO UPDATE SET size = EXCLUDED.size, content_type "
                          "= EXCLUDED.content_type, "
                          "cache_control = EXCLUDED.cache_control, blob_key = EXCLUDED.blob_key, metadata "
                          "= EXCLUDED.metadata, "
                          "updated_at = now() "
                        : "") +
        "RETURNING o.id::text, (SELECT blob_key FROM previous)";
    // The order of the values is the order of $1 to $8 above. An unset metadata is passed as an
    // empty optional.
    return {insert, {id, upload.bucket, upload.name, size, contentType, cacheControl, blobKey, metadata}};
}

// How long a signed upload address lives, and what a spent or stale one answers.
constexpr std::int64_t kUploadAddressSeconds = 2 * 3600;
// Shared by the two refusals in uploadToAddress(), so an unknown token and one with unusable
// claims look alike to the uploader.
const std::string kUsedAddress = "The upload address has expired or was used already";

// A fresh secret for an address: 32 random bytes, URL-safe.
std::string newAddressToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // sodium's length macro counts the closing NUL: 32 bytes make 43 characters, so the buffer
    // holds 44 and can be returned as a C string.
    char text[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

} // namespace

std::optional<std::string> StorageApi::prepare() const {
    // A returned text is the reason the blob store could not be made ready; nullopt means it is
    // ready.
    if (auto problem = blobs_.prepare())
        return problem->message;
    log::line("Storage", "objects are kept under " + blobs_.root());
    return std::nullopt;
}

http::Response StorageApi::handle(const http::Request& request, const std::string& subPath) {
    std::string rest = subPath;
    if (startsWith(rest, "/"))
        rest.erase(0, 1);
    const auto& method = request.method;
    // HEAD takes the same handlers as GET and gets the same response object from them.
    const bool read = method == "GET" || method == "HEAD";

    // Routes that need no identity: public objects and signed links.
    if (startsWith(rest, "object/public/") && read)
        return download(request, nullptr, rest.substr(14), true);
    if (startsWith(rest, "object/sign/") && read)
        return signedDownload(request, rest.substr(12));

    // Every route below this point needs an identity that passes, including the PUT to an upload
    // address, although that handler then acts for the signer.
    auto identified = identity::identify(request, settings_);
    if (auto* e = std::get_if<errors::ApiError>(&identified)) {
        // A 401 from identify() goes out as 400 under the InvalidJWT code; other statuses are
        // passed on as they are.
        return storageError(e->status == 401 ? 400 : e->status, "InvalidJWT",
                            e->body.value("message", std::string("Invalid JWT")));
    }
    const auto& caller = std::get<identity::Identity>(identified);

    // These named routes have to come before the general "object/" branch below, which would
    // otherwise read "upload", "move" or "list" as a bucket id.
    if (startsWith(rest, "object/upload/sign/") && method == "POST")
        return makeUploadAddress(request, caller, rest.substr(19));
    if (startsWith(rest, "object/upload/sign/") && method == "PUT")
        return uploadToAddress(request, rest.substr(19));
    if ((rest == "object/move" || rest == "object/copy") && method == "POST")
        return rest == "object/move" ? move(request, caller) : copy(request, caller);
    if (startsWith(rest, "object/sign/") && method == "POST") {
        auto target = rest.substr(12);
        // A target with no slash is a bare bucket, which asks for many links named in the body.
        // With a slash it names one object.
        if (target.find('/') == std::string::npos)
            return signMany(request, caller, target);
        return signOne(request, caller, target);
    }
    if (startsWith(rest, "object/authenticated/") && read)
        return download(request, &caller, rest.substr(21), false);
    if (startsWith(rest, "object/info/") && read) {
        auto target = rest.substr(12);
        // An access word in front of the bucket is dropped, so "authenticated/uploads/a.png" and
        // "uploads/a.png" give the same answer. Either way info() reads as the caller.
        if (startsWith(target, "authenticated/"))
            target.erase(0, 14);
        else if (startsWith(target, "public/"))
            target.erase(0, 7);
        return info(caller, target);
    }
    if (startsWith(rest, "object/list/") && method == "POST")
        return list(request, caller, rest.substr(12));
    if (startsWith(rest, "object/")) {
        auto target = rest.substr(7);
        if (target.find('/') == std::string::npos) {
            // DELETE on a bare bucket removes the objects listed in the body; the bucket itself
            // stays.
            if (method == "DELETE")
                return removeMany(request, caller, target);
            return invalidInput("The address names no object");
        }
        if (method == "POST") {
            // POST replaces an existing object only when x-upsert is exactly "true", while PUT
            // below always may.
            const auto* upsert = request.header("x-upsert");
            return upload(request, caller, target, upsert && *upsert == "true");
        }
        if (method == "PUT")
            return upload(request, caller, target, true);
        if (read)
            return download(request, &caller, target, false);
        if (method == "DELETE")
            return removeOne(caller, target);
    }
    if (rest == "bucket" && read)
        return buckets(caller, "");
    // "bucket/" with nothing after it passes an empty id, which buckets() takes as a request for
    // the whole list.
    if (startsWith(rest, "bucket/") && read)
        return buckets(caller, rest.substr(7));
    return storageError(404, "not_found", "No such storage route");
}

std::variant<ObjectUpload, http::Response> StorageApi::readUpload(const http::Request& request,
                                                                  const std::string& target, bool upsert) {
    auto split = splitBucketPath(target);
    if (auto* p = std::get_if<PathProblem>(&split))
        return invalidInput(p->message);
    const auto& [bucket, name] = std::get<BucketAndName>(split);

    // The type and cache control start empty and metadata unset; storeObject() supplies the
    // fallbacks, so both body forms below fill in only what the request carries.
    ObjectUpload upload{bucket, name, {}, "", "", std::nullopt, upsert};
    const auto* typeHeader = request.header("content-type");
    // A multipart body brings its settings as form fields next to the file. Any other body is
    // taken as the file's bytes, with the settings in headers.
    if (typeHeader && multipartBoundary(*typeHeader)) {
        auto form = parseMultipart(*typeHeader, request.bodyBytes());
        if (!form || !form->file)
            return invalidInput("The upload carries no file");
        upload.bytes = form->file->bytes;
        upload.contentType = form->file->contentType;
        if (auto it = form->fields.find("cacheControl"); it != form->fields.end())
            upload.cacheControl = "max-age=" + it->second;
        if (auto it = form->fields.find("metadata"); it != form->fields.end())
            upload.metadata = it->second;
    } else {
        upload.bytes = request.bodyBytes();
        upload.contentType = typeHeader ? *typeHeader : "";
        if (const auto* cc = request.header("cache-control"))
            upload.cacheControl = *cc;
        if (const auto* meta = request.header("x-metadata")) {
            // Standard base64 on the wire; the JWT decoder reads the URL-safe alphabet.
            std::string urlSafe;
            for (char c : *meta) {
                // Padding ends the text, since the converted value is passed on without it:
                // "eyJhIjoxfQ==" is cut to "eyJhIjoxfQ", which decodes to {"a":1}.
                if (c == '=')
                    break;
                urlSafe.push_back(c == '+' ? '-' : c == '/' ? '_' : c);
            }
            auto decoded = identity::base64UrlDecode(urlSafe);
            // A header that does not decode leaves metadata unset, and the upload goes on without
            // it.
            if (auto* text = std::get_if<std::string>(&decoded))
                upload.metadata = *text;
        }
    }
    return upload;
}

http::Response StorageApi::upload(const http::Request& request, const identity::Identity& caller,
                                  const std::string& target, bool upsert) {
    auto read = readUpload(request, target, upsert);
    if (auto* answer = std::get_if<http::Response>(&read))
        return std::move(*answer);
    auto& upload = std::get<ObjectUpload>(read);
    // Built before the upload is moved into storeObject(), after which its strings can no longer
    // be relied on.
    const auto key = upload.bucket + "/" + upload.name;
    auto stored = storeObject(caller, std::move(upload));
    if (auto* answer = std::get_if<http::Response>(&stored))
        return std::move(*answer);
    return http::jsonResponse(200, {{"Id", std::get<std::string>(stored)}, {"Key", key}});
}

std::variant<std::string, http::Response> StorageApi::storeObject(const identity::Identity& caller,
                                                                  ObjectUpload upload,
                                                                  const std::optional<db::Statement>& first) {
    // Checked before anything is written or run, so an oversized upload leaves no file and does
    // not spend an upload address.
    if (upload.bytes.size() > storage_.maxObjectBytes)
        return payloadTooLarge();
    auto contentType = storedContentType(upload.contentType);
    auto cacheControl = cleanHeaderValue(upload.cacheControl, "max-age=3600");
    auto& metadata = upload.metadata;
    if (metadata) {
        // Metadata that is not a JSON object is dropped and the upload still goes through. What
        // remains is dumped again from the parsed value, so the ::jsonb cast in insertObject()
        // receives well-formed JSON.
        auto parsed = http::readJson(*metadata).valueOr();
        if (!parsed.is_object())
            metadata.reset();
        else
            metadata = parsed.dump();
    }
    // The bytes go to disk before the row exists, so no reader can find a row whose file is still
    // being written. Each refusal after this point has to remove the file again.
    auto written = blobs_.write(upload.bucket, upload.bytes);
    if (auto* e = std::get_if<BlobError>(&written)) {
        log::line("Storage", "write failed: " + e->message);
        return internalFailure();
    }
    const auto key = std::get<std::string>(written);
    std::vector<db::Statement> statements;
    // `first` goes ahead of the insert in the same run as the caller; uploadToAddress() uses it to
    // spend the address together with the store.
    if (first)
        statements.push_back(*first);
    statements.push_back(insertObject(upload, newUuid(), std::to_string(upload.bytes.size()), contentType,
                                      cacheControl, key, metadata));
    auto outcome = runAsCaller(pool_, caller, settings_, statements);
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        blobs_.remove(key);
        return fromDatabase(*e);
    }
    // The insert is the last statement whether or not `first` was given, so its result is at the
    // back.
    const auto& result = std::get<std::vector<db::Result>>(outcome).back();
    if (result.rows() != 1) {
        blobs_.remove(key);
        return unauthorised("new row violates row-level security policy");
    }
    // The second column is null when nothing was replaced. The old bytes go only now that the row
    // names the new key, and the comparison keeps the new file if both keys are ever equal.
    if (auto previous = result.optText(0, 1); previous && *previous != key)
        blobs_.remove(*previous);
    // After an upsert this is the id of the row that was already there, not the fresh one passed
    // in.
    return result.text(0, 0);
}

http::Response StorageApi::sendObject(const http::Request& request, db::Outcome outcome) {
    auto found = oneObjectRow(std::move(outcome));
    if (auto* answer = std::get_if<http::Response>(&found))
        return std::move(*answer);
    const auto& row = std::get<db::Result>(found);
    auto etag = "\"" + row.text(0, kBlobKey).substr(row.text(0, kBlobKey).size() - 32) + "\"";
    // The header is compared whole with the quoted tag. A match answers 304 before the file is
    // opened, so revalidation costs one query and no disk access.
    if (const auto* match = request.header("if-none-match"); match && *match == etag) {
        http::Response notModified;
        notModified.status = 304;
        notModified.set("ETag", etag);
        return notModified;
    }
    auto opened = blobs_.open(row.text(0, kBlobKey));
    // The row exists but its file cannot be opened. The reason goes to the log and the reader sees
    // a plain "not found".
    if (auto* e = std::get_if<BlobError>(&opened)) {
        log::line("Storage", "object " + row.text(0, kBucket) + "/" + row.text(0, kName) +
                                 " has no bytes: " + e->message);
        return objectNotFound();
    }
    // Sent from the file a window at a time: a reader that stops holds one window, never the object.
    auto file = std::get<std::shared_ptr<http::FileSpan>>(std::move(opened));
    http::Response response;
    response.set("Accept-Ranges", "bytes");
    const auto* rangeHeader = request.header("range");
    // The range is measured against the length of the opened file, not the size column, so it
    // describes the bytes that can really be sent.
    auto range = rangeHeader ? byteRange(*rangeHeader, file->length) : ByteRange{};
    if (range.unsatisfiable) {
        http::Response refused = storageError(416, "InvalidRange", "The requested range is not satisfiable");
        refused.set("Content-Range", "bytes */" + std::to_string(file->length));
        return refused;
    }
    if (range.wanted) {
        response.status = 206;
        // Content-Range has to be built before file->length is narrowed below, because it ends
        // with the full size. For "bytes=0-99" of 1000 bytes it reads "bytes 0-99/1000", and the
        // span then shrinks to 100 bytes.
        response.set("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                          std::to_string(range.first + range.length - 1) + "/" +
                                          std::to_string(file->length));
        file->offset = range.first;
        file->length = range.length;
    }
    response.file = std::move(file);
    // Files stored before types were checked may hold anything: they are served by the same list.
    const auto& storedType = row.text(0, kContentType);
    const auto contentType = storedContentType(storedType);
    response.set("Content-Type", contentType);
    response.set("Cache-Control", row.text(0, kCacheControl));
    response.set("ETag", etag);
    response.set("Last-Modified", row.text(0, kHttpDate));
    // Stored files are the users' own bytes served from this server's address, the origin of no page
    // holding a session must run them: never sniffed, always sandboxed (PDFs too; the front end shows
    // a PDF from its bytes where a viewer refuses a sandboxed one), and anything a browser could run only
    // ever saved.
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Content-Security-Policy", "sandbox; default-src 'none'; img-src 'self' data:; "
                                            "media-src 'self'; style-src 'unsafe-inline'");
    bool wantsDownload = false;
    auto downloadName = queryValue(request, "download", &wantsDownload);
    // The check looks at the type as stored, not the one sent, so an object stored with a type a
    // browser could run is saved even when storedContentType() has changed it. Octet streams are
    // saved as well, and so is anything requested with "download".
    if (wantsDownload || mayRunInBrowser(storedType) || contentType == "application/octet-stream") {
        if (downloadName.empty()) {
            const auto& name = row.text(0, kName);
            // Takes the last segment, so "receipts/a.png" is saved as "a.png". For a name without
            // a slash rfind() gives npos, and npos + 1 is 0, which keeps the whole name.
            downloadName = name.substr(name.rfind('/') + 1);
        }
        std::string ascii;
        // A quote or backslash would break the quoted filename, and other bytes outside printable
        // ASCII do not belong in it. Each becomes one '_', so a two-byte letter turns into two.
        // The filename* part carries the exact name, percent-encoded, for clients that read it.
        for (unsigned char c : downloadName)
            ascii.push_back((c < 0x20 || c > 0x7e || c == '"' || c == '\\') ? '_' : static_cast<char>(c));
        response.set("Content-Disposition", "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" +
                                                http::percentEncode(downloadName));
    }
    return response;
}

http::Response StorageApi::download(const http::Request& request, const identity::Identity* caller,
                                    const std::string& target, bool publicOnly) {
    auto split = splitBucketPath(target);
    // A malformed path is answered like a missing object, so readers get one kind of refusal.
    if (std::holds_alternative<PathProblem>(split))
        return objectNotFound();
    const auto& [bucket, name] = std::get<BucketAndName>(split);
    // The public route runs with the service's rights and no caller, so this condition alone keeps
    // objects of private buckets out of it.
    auto select = selectObject(bucket, name, publicOnly ? " AND storage.bucket_is_public(o.bucket_id)" : "");
    // `caller` may be null only when publicOnly is true; the other branch dereferences it.
    return sendObject(request, publicOnly ? runAsService(pool_, {select})
                                          : runAsCaller(pool_, *caller, settings_, {select}));
}

std::string StorageApi::signedPath(const std::string& bucket, const std::string& name, std::int64_t expiresIn,
                                   const identity::Identity& signer) const {
    // The token is bound to the bucket and name as given here, so they must already be in normal
    // form: signedDownload() normalises the path again before comparing. A signer without a
    // subject UUID yields a token that names no signer.
    return "/object/sign/" + bucket + "/" + name + "?token=" +
           signObjectToken(bucket, name, expiresIn, settings_.jwtSecret, identity::nowSeconds(),
                           signer.subjectUuid().value_or(std::string()));
}

http::Response StorageApi::signOne(const http::Request& request, const identity::Identity& caller,
                                   const std::string& target) {
    auto split = splitBucketPath(target);
    if (auto* p = std::get_if<PathProblem>(&split))
        return invalidInput(p->message);
    const auto& [bucket, name] = std::get<BucketAndName>(split);
    auto body = parseJsonBody(request);
    if (!body)
        return invalidInput("The body is not a JSON object");
    // A missing expiresIn and an unusable one both end as nullopt and get the same answer.
    // Requests above signedUrlMaxSeconds are shortened, not refused.
    auto expiresIn = body->contains("expiresIn")
                         ? linkLifetime((*body)["expiresIn"], settings_.signedUrlMaxSeconds)
                         : std::nullopt;
    if (!expiresIn)
        return invalidInput("expiresIn must be a positive number of seconds");
    auto signedLink = signObject(caller, bucket, name, *expiresIn);
    if (auto* answer = std::get_if<http::Response>(&signedLink))
        return std::move(*answer);
    return http::jsonResponse(200, {{"signedURL", std::get<std::string>(signedLink)}});
}

std::variant<std::string, http::Response> StorageApi::signObject(const identity::Identity& caller,
                                                                 const std::string& bucket,
                                                                 const std::string& name,
                                                                 std::int64_t expiresIn) {
    // Only what the caller may read can be signed.
    auto outcome =
        runAsCaller(pool_, caller, settings_,
                    {{"SELECT 1 FROM storage.objects WHERE bucket_id = $1 AND name = $2", {bucket, name}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        return fromDatabase(*e);
    // Row-level security applies to this read, so no row means that the object is missing or that
    // the caller may not see it.
    if (std::get<std::vector<db::Result>>(outcome).front().rows() != 1)
        return objectNotFound();
    // signOne() has already capped the lifetime; the min holds the same limit for a caller that
    // passes its own number of seconds.
    return signedPath(bucket, name, std::min(expiresIn, settings_.signedUrlMaxSeconds), caller);
}

http::Response StorageApi::signMany(const http::Request& request, const identity::Identity& caller,
                                    const std::string& bucket) {
    // The bucket arrives without a path here, so splitBucketPath() never sees it and its id has to
    // be checked on its own.
    if (!validBucketId(bucket))
        return bucketNotFound();
    auto body = parseJsonBody(request);
    if (!body)
        return invalidInput("The body is not a JSON object");
    auto expiresIn = body->contains("expiresIn")
                         ? linkLifetime((*body)["expiresIn"], settings_.signedUrlMaxSeconds)
                         : std::nullopt;
    if (!expiresIn)
        return invalidInput("expiresIn must be a positive number of seconds");
    if (!body->contains("paths") || !(*body)["paths"].is_array())
        return invalidInput("paths must be a list");
    // Keeps one entry for each path asked for, in order and with repeats, so the answer lines up
    // with the request. A refused name is kept with no normalised form.
    std::vector<std::pair<std::string, std::optional<std::string>>> wanted; // as given, normalised
    json names = json::array();
    for (const auto& p : (*body)["paths"]) {
        // A list item that is not a string is used as its JSON text, so the number 42 is looked up
        // as the name "42".
        std::string given = p.is_string() ? p.get<std::string>() : p.dump();
        auto name = normaliseObjectName(given);
        if (auto* n = std::get_if<std::string>(&name)) {
            wanted.emplace_back(given, *n);
            names.push_back(*n);
        } else {
            wanted.emplace_back(given, std::nullopt);
        }
    }
    // One query covers all names. They travel as a single jsonb parameter, so the SQL text stays
    // the same for any number of paths and no name becomes part of it.
    auto outcome = runAsCaller(pool_, caller, settings_,
                               {{"SELECT name FROM storage.objects WHERE bucket_id = $1 AND name IN (SELECT "
                                 "jsonb_array_elements_text($2::jsonb))",
                                 {bucket, names.dump()}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        return fromDatabase(*e);
    const auto& found = std::get<std::vector<db::Result>>(outcome).front();
    std::set<std::string> readable;
    for (int i = 0; i < found.rows(); ++i)
        readable.insert(found.text(i, 0));
    json answer = json::array();
    for (const auto& [given, name] : wanted) {
        // Refused, missing and unreadable names share one error text. The path is echoed as given
        // while the link uses the normalised name: "/a//b.png" gets a link to "a/b.png".
        if (name && readable.count(*name)) {
            answer.push_back({{"error", nullptr},
                              {"path", given},
                              {"signedURL", signedPath(bucket, *name, *expiresIn, caller)}});
        } else {
            answer.push_back({{"error", "Either the object does not exist or you do not have access to it"},
                              {"path", given},
                              {"signedURL", nullptr}});
        }
    }
    return http::jsonResponse(200, answer);
}

http::Response StorageApi::signedDownload(const http::Request& request, const std::string& target) {
    auto split = splitBucketPath(target);
    if (std::holds_alternative<PathProblem>(split))
        return objectNotFound();
    const auto& [bucket, name] = std::get<BucketAndName>(split);
    auto token = queryValue(request, "token");
    if (token.empty())
        return invalidSignature("Missing token");
    // The token stands in for an identity on this route, and it is checked against the normalised
    // bucket and name before any query runs.
    auto checked = verifyObjectToken(token, bucket, name, settings_.jwtSecret, identity::nowSeconds());
    if (auto* p = std::get_if<TokenProblem>(&checked))
        return invalidSignature(p->message);
    const auto& link = std::get<SignedObject>(checked);
    // Without a signer there is nobody whose ban could end the link, so the object is read by
    // bucket and name alone.
    if (link.signer.empty())
        return sendObject(request, runAsService(pool_, {selectObject(bucket, name)}));
    // A link its signer's ban has ended finds no object.
    auto select = selectObject(bucket, name, " AND tourvane_internal.signed_link_live($3, $4::bigint)");
    // Appended after bucket and name so that they land on $3 and $4 of the condition: first the
    // signer, then the time of signing.
    select.params.insert(select.params.end(), {link.signer, std::to_string(link.signedAt)});
    return sendObject(request, runAsService(pool_, {select}));
}

http::Response StorageApi::list(const http::Request& request, const identity::Identity& caller,
                                const std::string& bucket) {
    if (!validBucketId(bucket))
        return bucketNotFound();
    auto body = parseJsonBody(request);
    if (!body)
        return invalidInput("The body is not a JSON object");
    auto prefixText = body->value("prefix", std::string());
    auto prefix = normalisePrefix(prefixText);
    if (auto* p = std::get_if<PathProblem>(&prefix))
        return invalidInput(p->message);
    std::string folder = std::get<std::string>(prefix);
    // The slash keeps a listing of "receipts" from picking up "receipts-old/a.png". For the top
    // level the folder stays empty and matches every name.
    if (!folder.empty())
        folder += "/";
    auto limit = body->contains("limit") && (*body)["limit"].is_number_integer()
                     ? (*body)["limit"].get<long long>()
                     : 100;
    auto offset = body->contains("offset") && (*body)["offset"].is_number_integer()
                      ? (*body)["offset"].get<long long>()
                      : 0;
    // Out-of-range numbers are pulled into range, not refused: a limit of -5 becomes 0 and gives
    // an empty page, and a negative offset starts at the beginning.
    limit = std::clamp(limit, 0LL, 10000LL);
    offset = std::max(offset, 0LL);
    std::string search = body->value("search", std::string());
    // Lowered here, as each entry name is below, so that the search ignores case.
    std::transform(search.begin(), search.end(), search.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // A column other than created_at or updated_at sorts by name, and an order other than "desc"
    // sorts ascending, so unknown texts fall back instead of failing.
    std::string sortColumn = "name", sortOrder = "asc";
    if (body->contains("sortBy") && (*body)["sortBy"].is_object()) {
        sortColumn = (*body)["sortBy"].value("column", sortColumn);
        sortOrder = (*body)["sortBy"].value("order", sortOrder);
    }

    // left() compares the prefix literally, so '%' and '_' in a folder name are not wildcards as
    // they would be with LIKE. There is no LIMIT because a page counts entries, and a folder of a
    // thousand objects is a single entry.
    auto outcome =
        runAsCaller(pool_, caller, settings_,
                    {{"SELECT " + kObjectColumns +
                          " FROM storage.objects o WHERE o.bucket_id = $1 AND left(o.name, length($2)) = $2",
                      {bucket, folder}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        return fromDatabase(*e);
    const auto& rows = std::get<std::vector<db::Result>>(outcome).front();

    // Both dates are kept beside the JSON so that sorting need not dig them out; folders leave
    // them empty.
    struct Entry {
        std::string name, created, updated;
        json value;
    };
    std::map<std::string, Entry> folders;
    std::vector<Entry> entries;
    for (int i = 0; i < rows.rows(); ++i) {
        // What follows the folder decides the kind of entry. Under "receipts/", the name
        // "receipts/2024/a.png" leaves "2024/a.png" and counts as folder "2024", while
        // "receipts/b.png" leaves "b.png", an object.
        auto relative = rows.text(i, kName).substr(folder.size());
        auto slash = relative.find('/');
        std::string entryName = slash == std::string::npos ? relative : relative.substr(0, slash);
        std::string lowered = entryName;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        // rfind() from position 0 tests only the start of the name: "inv" finds "Invoice.pdf" but
        // not "my-invoice.pdf". For nested objects it is the folder's name that must match.
        if (!search.empty() && lowered.rfind(search, 0) != 0)
            continue;
        if (slash != std::string::npos) {
            // emplace() does nothing when the folder is already there, so many objects below it
            // still give one entry. The null id is what marks a folder in the answer.
            folders.emplace(entryName, Entry{entryName,
                                             "",
                                             "",
                                             {{"name", entryName},
                                              {"id", nullptr},
                                              {"updated_at", nullptr},
                                              {"created_at", nullptr},
                                              {"last_accessed_at", nullptr},
                                              {"metadata", nullptr}}});
            continue;
        }
        entries.push_back({entryName,
                           rows.text(i, kCreated),
                           rows.text(i, kUpdated),
                           {{"name", entryName},
                            {"id", rows.text(i, kId)},
                            {"updated_at", rows.text(i, kUpdated)},
                            {"created_at", rows.text(i, kCreated)},
                            {"last_accessed_at", rows.text(i, kAccessed)},
                            {"metadata", objectMetadata(rows, i)},
                            {"user_metadata", userMetadata(rows, i)}}});
    }
    // Folders join after the objects, and the stable sort keeps that order where keys are equal.
    // With their empty dates they come first when sorting ascending by date and last when
    // descending.
    for (auto& [_, entry] : folders)
        entries.push_back(std::move(entry));
    auto key = [&](const Entry& e) -> const std::string& {
        return sortColumn == "created_at" ? e.created : sortColumn == "updated_at" ? e.updated : e.name;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        // Descending order swaps the operands and does not negate the result, because equal keys
        // must compare false both ways for the sort to be valid.
        return sortOrder == "desc" ? key(b) < key(a) : key(a) < key(b);
    });
    json answer = json::array();
    // Paging comes last, on the sorted entries. An offset past the end gives an empty list.
    for (long long i = offset; i < static_cast<long long>(entries.size()) && i < offset + limit; ++i)
        answer.push_back(entries[i].value);
    return http::jsonResponse(200, answer);
}

http::Response StorageApi::removeMany(const http::Request& request, const identity::Identity& caller,
                                      const std::string& bucket) {
    if (!validBucketId(bucket))
        return bucketNotFound();
    auto body = parseJsonBody(request);
    if (!body || !body->contains("prefixes") || !(*body)["prefixes"].is_array())
        return invalidInput("prefixes must be a list");
    json names = json::array();
    for (const auto& p : (*body)["prefixes"]) {
        // Items that are not strings and names that are refused are skipped without an error; the
        // answer shows which objects were really deleted.
        if (!p.is_string())
            continue;
        auto name = normaliseObjectName(p.get<std::string>());
        if (auto* n = std::get_if<std::string>(&name))
            names.push_back(*n);
    }
    // The alias o is needed because kObjectColumns names its columns through it. The row rules
    // choose what the caller may delete, and other rows are simply absent from RETURNING.
    auto outcome = runAsCaller(pool_, caller, settings_,
                               {{"DELETE FROM storage.objects o WHERE o.bucket_id = $1 AND o.name IN (SELECT "
                                 "jsonb_array_elements_text($2::jsonb)) "
                                 "RETURNING " +
                                     kObjectColumns,
                                 {bucket, names.dump()}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        return fromDatabase(*e);
    const auto& rows = std::get<std::vector<db::Result>>(outcome).front();
    json answer = json::array();
    for (int i = 0; i < rows.rows(); ++i) {
        // Only rows that came back from the delete lose their bytes, so a failed or refused delete
        // leaves the files in place.
        blobs_.remove(rows.text(i, kBlobKey));
        answer.push_back({{"name", rows.text(i, kName)},
                          {"id", rows.text(i, kId)},
                          {"bucket_id", bucket},
                          {"owner", rows.optText(i, kOwner) ? json(*rows.optText(i, kOwner)) : json(nullptr)},
                          {"created_at", rows.text(i, kCreated)},
                          {"updated_at", rows.text(i, kUpdated)},
                          {"last_accessed_at", rows.text(i, kAccessed)},
                          {"metadata", objectMetadata(rows, i)}});
    }
    return http::jsonResponse(200, answer);
}

http::Response StorageApi::removeOne(const identity::Identity& caller, const std::string& target) {
    auto split = splitBucketPath(target);
    if (std::holds_alternative<PathProblem>(split))
        return objectNotFound();
    const auto& [bucket, name] = std::get<BucketAndName>(split);
    // RETURNING hands back the blob key of the deleted row, the last chance to learn it. No row
    // means a missing object or one the caller may not delete, both answered as "not found".
    auto removed = oneObjectRow(
        runAsCaller(pool_, caller, settings_,
                    {{"DELETE FROM storage.objects WHERE bucket_id = $1 AND name = $2 RETURNING blob_key",
                      {bucket, name}}}));
    if (auto* answer = std::get_if<http::Response>(&removed))
        return std::move(*answer);
    // Reached only once the row is gone, so a failed delete cannot leave a row without its file.
    blobs_.remove(std::get<db::Result>(removed).text(0, 0));
    return http::jsonResponse(200, {{"message", "Successfully deleted"}});
}

http::Response StorageApi::info(const identity::Identity& caller, const std::string& target) {
    auto split = splitBucketPath(target);
    if (std::holds_alternative<PathProblem>(split))
        return objectNotFound();
    const auto& [bucket, name] = std::get<BucketAndName>(split);
    auto found = oneObjectRow(runAsCaller(pool_, caller, settings_, {selectObject(bucket, name)}));
    if (auto* answer = std::get_if<http::Response>(&found))
        return std::move(*answer);
    const auto& r = std::get<db::Result>(found);
    // "metadata" here is what the uploader attached, while list() puts the system fields under
    // that name and the uploader's under "user_metadata".
    return http::jsonResponse(200, {{"id", r.text(0, kId)},
                                    {"name", r.text(0, kName)},
                                    {"bucket_id", bucket},
                                    {"size", std::stoll(r.text(0, kSize))},
                                    {"content_type", r.text(0, kContentType)},
                                    {"cache_control", r.text(0, kCacheControl)},
                                    {"etag", objectMetadata(r, 0)["eTag"]},
                                    {"last_modified", r.text(0, kUpdated)},
                                    {"created_at", r.text(0, kCreated)},
                                    {"metadata", userMetadata(r, 0)},
                                    {"version", nullptr}});
}

http::Response StorageApi::buckets(const identity::Identity& caller, const std::string& bucket) {
    std::string sql = "SELECT id, public, " + db::isoTimestamp("created_at") + ", " +
                      db::isoTimestamp("updated_at") + " FROM storage.buckets";
    std::vector<db::Param> params;
    // An empty id means all buckets. Otherwise the id goes in as a parameter and matches at most
    // one row if ids are unique.
    if (!bucket.empty()) {
        sql += " WHERE id = $1";
        params.emplace_back(bucket);
    }
    auto outcome = runAsCaller(pool_, caller, settings_, {{sql + " ORDER BY id", params}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        return fromDatabase(*e);
    const auto& r = std::get<std::vector<db::Result>>(outcome).front();
    json answer = json::array();
    for (int i = 0; i < r.rows(); ++i) {
        answer.push_back({{"id", r.text(i, 0)},
                          {"name", r.text(i, 0)},
                          {"owner", ""},
                          {"public", r.text(i, 1) == "t"},
                          {"created_at", r.text(i, 2)},
                          {"updated_at", r.text(i, 3)}});
    }
    // A single bucket is answered as an object, not as a list of one. A bucket hidden from the
    // caller is reported as not found, as is a missing one.
    if (!bucket.empty()) {
        if (answer.empty())
            return bucketNotFound();
        return http::jsonResponse(200, answer.front());
    }
    return http::jsonResponse(200, answer);
}

http::Response StorageApi::makeUploadAddress(const http::Request& request, const identity::Identity& caller,
                                             const std::string& target) {
    auto split = splitBucketPath(target);
    if (auto* p = std::get_if<PathProblem>(&split))
        return invalidInput(p->message);
    const auto& [bucket, name] = std::get<BucketAndName>(split);
    const auto* upsertHeader = request.header("x-upsert");
    const bool upsert = upsertHeader && *upsertHeader == "true";
    const auto token = newAddressToken();
    // The caller's right to store (or replace) the object is tried with the very statement an upload
    // runs, in a transaction then rolled back; only then is the address recorded, under the caller's claims.
    {
        // The probe needs a connection of its own, because its transaction must end in a rollback
        // whatever the insert answers. The surrounding braces end the lease before runAsCaller()
        // turns to the pool for the next step.
        auto lease = pool_.acquire();
        if (!lease)
            return storageUnavailable();
        auto statements = callerPreamble(caller, config::superAdminList(settings_));
        // Carries the real bucket, name and upsert choice, since the row rules and the unique name
        // are judged on those. The other values are placeholders for a row that is never kept, and
        // no file is written.
        ObjectUpload probe{bucket, name, {}, "", "", std::nullopt, upsert};
        statements.push_back(insertObject(probe, newUuid(), "0", "application/pdf", "max-age=3600",
                                          bucket + "/00/00000000000000000000000000000000", std::nullopt));
        auto tried = lease->pipeline(statements, true);
        if (auto* e = std::get_if<db::PgError>(&tried))
            return fromDatabase(*e); // rolled back already
        lease->finish(false);
        // The results are already in memory, so they can be read after the rollback. The insert
        // came after the preamble, so its answer is the last one.
        if (std::get<std::vector<db::Result>>(tried).back().rows() != 1)
            return unauthorised("new row violates row-level security policy");
    }
    // The upsert choice is recorded with the address, and uploadToAddress() later reads it back
    // from there.
    auto outcome = runAsCaller(pool_, caller, settings_,
                               {{"SELECT storage.make_upload_address($1, $2, $3, $4::boolean, $5::integer)",
                                 {token, bucket, name, std::string(upsert ? "true" : "false"),
                                  std::to_string(kUploadAddressSeconds)}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        return fromDatabase(*e);
    return http::jsonResponse(
        200, {{"url", "/object/upload/sign/" + bucket + "/" + name + "?token=" + token}, {"token", token}});
}

http::Response StorageApi::uploadToAddress(const http::Request& request, const std::string& target) {
    auto token = queryValue(request, "token");
    if (token.empty())
        return invalidSignature("Missing token");
    // Read before the token is looked up, because the lookup needs the normalised bucket and name.
    // The false is only a starting value, replaced below by the recorded choice.
    auto read = readUpload(request, target, false);
    if (auto* answer = std::get_if<http::Response>(&read))
        return std::move(*answer);
    auto& upload = std::get<ObjectUpload>(read);
    // The lookup runs as the service, and its three values tie the token to this bucket and name,
    // so a token made for another object finds no row.
    auto found =
        runAsService(pool_, {{"SELECT claims::text, upsert FROM tourvane_internal.upload_address_signer($1, "
                              "$2, $3)",
                              {token, upload.bucket, upload.name}}});
    if (auto* e = std::get_if<db::PgError>(&found))
        return fromDatabase(*e);
    const auto& signer = std::get<std::vector<db::Result>>(found).front();
    if (signer.rows() != 1)
        return invalidSignature(kUsedAddress);
    auto claims = json::parse(signer.text(0, 0), nullptr, false);
    if (!claims.is_object())
        return invalidSignature(kUsedAddress);
    // What the signer chose when making the address decides, never the uploader's header.
    upload.upsert = signer.text(0, 1) == "t";
    const auto key = upload.bucket + "/" + upload.name;
    // Built while `upload` still holds its strings; the call below moves them away.
    db::Statement spend{"SELECT storage.use_upload_address($1, $2, $3)", {token, upload.bucket, upload.name}};
    // The upload runs under the claims recorded with the address, so the row rules judge the
    // signer and auth.uid() makes the signer the owner, whoever sends the bytes.
    const auto asSigner = identity::Identity::of("authenticated", std::move(claims), "");
    // Passing `spend` as the first statement ties using up the address to storing the object. If
    // either one reports an error, storeObject() removes the file it has just written.
    auto stored = storeObject(asSigner, std::move(upload), spend);
    if (auto* answer = std::get_if<http::Response>(&stored))
        return std::move(*answer);
    return http::jsonResponse(200, {{"Id", std::get<std::string>(stored)}, {"Key", key}});
}

std::variant<StorageApi::Transfer, http::Response> StorageApi::readTransfer(const http::Request& request) {
    auto body = parseJsonBody(request);
    if (!body)
        return invalidInput("The body is not a JSON object");
    auto text = [&](const char* field) {
        // A field that is missing or not a string reads as empty text, which leaves the refusal to
        // the bucket and name checks below.
        return body->contains(field) && (*body)[field].is_string() ? (*body)[field].get<std::string>()
                                                                   : std::string();
    };
    Transfer transfer;
    transfer.fromBucket = text("bucketId");
    // Without a destination bucket the transfer stays within the source bucket.
    transfer.toBucket = text("destinationBucket").empty() ? transfer.fromBucket : text("destinationBucket");
    if (!validBucketId(transfer.fromBucket) || !validBucketId(transfer.toBucket))
        return bucketNotFound();
    // Both keys go through the same normalising, each written through its pointer into `transfer`.
    // The first refused key ends the request with its own message.
    for (auto [field, out] :
         {std::pair{"sourceKey", &transfer.fromName}, {"destinationKey", &transfer.toName}}) {
        auto name = normaliseObjectName(text(field));
        if (auto* p = std::get_if<PathProblem>(&name))
            return invalidInput(p->message);
        *out = std::get<std::string>(name);
    }
    // Only an explicit false turns the source's metadata off. The request's own object then takes
    // its place if there is one. move() uses just the buckets and names and ignores these fields.
    if (body->contains("copyMetadata") && (*body)["copyMetadata"] == false) {
        transfer.keepMetadata = false;
        if (body->contains("metadata") && (*body)["metadata"].is_object())
            transfer.metadata = (*body)["metadata"].dump();
    }
    return transfer;
}

http::Response StorageApi::move(const http::Request& request, const identity::Identity& caller) {
    auto read = readTransfer(request);
    if (auto* answer = std::get_if<http::Response>(&read))
        return std::move(*answer);
    const auto& t = std::get<Transfer>(read);
    // One update as the caller: the row rules check the source (may the caller change it?) and the
    // destination (may the caller keep it there?), and the unique name refuses an occupied one.
    auto moved =
        oneObjectRow(runAsCaller(pool_, caller, settings_,
                                 {{"UPDATE storage.objects SET bucket_id = $3, name = $4, updated_at = now() "
                                   "WHERE bucket_id = $1 AND name = $2 RETURNING id::text",
                                   {t.fromBucket, t.fromName, t.toBucket, t.toName}}}));
    if (auto* answer = std::get_if<http::Response>(&moved))
        return std::move(*answer);
    return http::jsonResponse(200, {{"message", "Successfully moved"}});
}

http::Response StorageApi::copy(const http::Request& request, const identity::Identity& caller) {
    auto read = readTransfer(request);
    if (auto* answer = std::get_if<http::Response>(&read))
        return std::move(*answer);
    const auto& t = std::get<Transfer>(read);
    // The source is read as the caller: what they cannot read, they cannot copy.
    auto found =
        oneObjectRow(runAsCaller(pool_, caller, settings_, {selectObject(t.fromBucket, t.fromName)}));
    if (auto* answer = std::get_if<http::Response>(&found))
        return std::move(*answer);
    const auto& source = std::get<db::Result>(found);
    // The copy gets a file of its own, because deleting an object removes the file its row names,
    // and a shared one would vanish for the other object too.
    auto copied = blobs_.copy(t.toBucket, source.text(0, kBlobKey));
    if (auto* e = std::get_if<BlobError>(&copied)) {
        log::line("Storage", "copy of " + t.fromBucket + "/" + t.fromName + " failed: " + e->message);
        return objectNotFound();
    }
    const auto key = std::get<std::string>(copied);
    // The copy is the caller's own upload at the destination, under the same rules as one.
    ObjectUpload destination{t.toBucket, t.toName, {}, "", "", std::nullopt, false};
    // Size, type and cache control are taken from the source row as they are. The insert sets the
    // owner to the caller, not to the owner of the source.
    auto outcome = runAsCaller(pool_, caller, settings_,
                               {insertObject(destination, newUuid(), source.text(0, kSize),
                                             source.text(0, kContentType), source.text(0, kCacheControl), key,
                                             t.keepMetadata ? source.optText(0, kMetadata) : t.metadata)});
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        // The new file has no row, so it is removed here and again below when the insert returns
        // none. The source's file is not touched.
        blobs_.remove(key);
        return fromDatabase(*e);
    }
    const auto& inserted = std::get<std::vector<db::Result>>(outcome).front();
    if (inserted.rows() != 1) {
        blobs_.remove(key);
        return unauthorised("new row violates row-level security policy");
    }
    return http::jsonResponse(200, {{"Id", inserted.text(0, 0)}, {"Key", t.toBucket + "/" + t.toName}});
}

} // namespace tv::storage
