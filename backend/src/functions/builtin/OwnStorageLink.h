#pragma once
// Reads a signed storage link that this server made, without fetching it: a
// function given a document's link gets the bucket, object name and token
// out of it, checks the token and the caller's right to read the object, and
// then takes the bytes from its own storage. Links to any other place are
// refused here, so a caller can never make the server request an address.
// parseOwnStorageAddress also takes the authenticated address of an object
// (what an upload records), which carries no token: there the caller's own
// right to read the object decides alone.
//
//   auto link = parseOwnStorageLink(
//       "http://127.0.0.1:54321/storage/v1/object/sign/uploads/a%20b.pdf?token=ey…",
//       "http://127.0.0.1:54321");
//   // link: {bucket "uploads", name "a b.pdf", token "ey…"}
#include <string>
#include <variant>

namespace tv::functions {

struct OwnStorageLink {
    std::string bucket;
    std::string name;  // normalised object name
    std::string token; // empty only for an authenticated address
};

struct LinkRefused {
    std::string reason; // for the log; the caller gets one plain message
};

// `publicUrl` is the server's own address (settings.publicUrl); the link must
// begin with it followed by "/storage/v1/object/sign/".
std::variant<OwnStorageLink, LinkRefused> parseOwnStorageLink(const std::string& link,
                                                              const std::string& publicUrl);

// A signed link as above, or an authenticated address: `publicUrl` followed
// by "/storage/v1/object/authenticated/" and the object, without a query.
std::variant<OwnStorageLink, LinkRefused> parseOwnStorageAddress(const std::string& address,
                                                                 const std::string& publicUrl);

// Any object address of this server: the public address (query ignored), the
// authenticated address or a signed link. A signed link's token is kept but
// not needed: callers of this form decide by the caller's own right to read.
std::variant<OwnStorageLink, LinkRefused> parseOwnObjectAddress(const std::string& address,
                                                                const std::string& publicUrl);

} // namespace tv::functions
