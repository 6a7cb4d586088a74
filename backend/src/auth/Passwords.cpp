/*
 * Wraps libsodium for password hashes, random identifiers and digests. RateLimiter stores its keys
 * as sha256Hex digests, so changing that output would detach every stored budget from its key.
 */
#include "auth/Passwords.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

#include "identity/Jwt.h"

namespace tv::auth {

std::string hashPassword(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    // The string carries its own salt and cost settings, so verification needs nothing else
    // stored.
    return out;
}

bool verifyPassword(const std::string& password, const std::string* storedHash) {
    // Hashed once, on the first call, and then reused for every missing account.
    static const std::string decoy = hashPassword("decoy password that never matches");
    const std::string& hash = storedHash ? *storedHash : decoy;
    bool ok = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    // A match against the decoy must still fail, since no account stands behind it.
    return ok && storedHash != nullptr;
}

std::string randomToken() {
    std::string bytes(32, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return identity::base64UrlEncode(bytes);
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // Two digits per byte and the terminating zero: 32 bytes need 65 characters.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string randomUuid() {
    unsigned char b[16];
    randombytes_buf(b, sizeof b);
    // Keeps the low four bits and sets the version: 0xab becomes 0x4b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    // Sets the top two bits to the variant 10: 0xff becomes 0xbf.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

} // namespace tv::auth
