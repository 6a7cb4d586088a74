/*
 * Turns a caller's link to a stored object into its bytes, and converts bytes to and from base64.
 * A read passes its checks in order: the address must parse as this server's own, a token in it
 * must verify, and the object's row must be visible to the caller; only then is the blob read. A
 * failed check returns LinkRefused, while a database or blob store failure throws.
 */
#include "functions/builtin/StoredDocuments.h"

#include <sodium.h>

#include <stdexcept>

#include "identity/Jwt.h"
#include "storage/CallerScope.h"
#include "storage/SignedUrl.h"

namespace tv::functions {

std::variant<StoredDocument, LinkRefused> StoredDocumentReader::read(const FunctionCall& call,
                                                                     const std::string& address) const {
    auto parsed = parseOwnStorageAddress(address, settings_.publicUrl);
    if (auto* refused = std::get_if<LinkRefused>(&parsed))
        return *refused;
    const auto& link = std::get<OwnStorageLink>(parsed);
    // An address without a token skips this step and rests on the caller's own right to the row
    // below.
    if (!link.token.empty()) {
        auto checked = storage::verifyObjectToken(link.token, link.bucket, link.name, settings_.jwtSecret,
                                                  identity::nowSeconds());
        if (auto* problem = std::get_if<storage::TokenProblem>(&checked))
            return LinkRefused{"token: " + problem->message};
    }
    // A valid link is not enough: the caller must be allowed to read the object itself.
    auto outcome = storage::runAsCaller(
        pool_, call.caller, settings_,
        {{"SELECT blob_key, coalesce(content_type, 'application/octet-stream') FROM storage.objects "
          "WHERE bucket_id = $1 AND name = $2",
          {link.bucket, link.name}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    const auto& rows = std::get<std::vector<db::Result>>(outcome).front();
    // No row means either that the object does not exist or that the caller may not see it; both
    // give the same reason.
    if (rows.rows() != 1)
        return LinkRefused{"the caller may not read the object"};
    auto bytes = blobs_.read(rows.text(0, 0));
    if (auto* e = std::get_if<storage::BlobError>(&bytes))
        throw std::runtime_error("storage: " + e->message);
    // "tours/7/plan.pdf" gives "plan.pdf"; a name without a slash is kept whole.
    auto slash = link.name.rfind('/');
    return StoredDocument{slash == std::string::npos ? link.name : link.name.substr(slash + 1),
                          rows.text(0, 1), std::get<std::string>(std::move(bytes))};
}

std::string base64(const std::string& bytes) {
    // The encoded length from libsodium counts a terminating NUL: 3 bytes need 4 characters, so 5
    // are reserved and the last is cut off below.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::optional<std::string> decodeBase64(const std::string& text) {
    // Both alphabets are mapped to the standard one and the padding is dropped, so a single
    // libsodium variant decodes every accepted form.
    std::string standard = text;
    for (auto& c : standard) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    while (!standard.empty() && standard.back() == '=')
        standard.pop_back();
    // Decoded bytes are never more than the characters they come from, so this size is enough;
    // length then gives the real one.
    std::string out(standard.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character and still reports
    // success, so the text counts as base64 only if end reached its last character. Line breaks
    // are skipped, and empty text decodes to empty bytes.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), standard.data(),
                          standard.size(), "\r\n", &length, &end,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        end != standard.data() + standard.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

nlohmann::json inlineDocument(const StoredDocument& document) {
    return {{"name", document.name}, {"media_type", document.mediaType}, {"base64", base64(document.bytes)}};
}

} // namespace tv::functions
