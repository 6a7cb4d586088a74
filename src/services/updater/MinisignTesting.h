// Test helper: a minisign key pair made in the test, and signatures in the file format.
#pragma once

#include "services/updater/Minisign.h"

#include <cstdlib>
#include <cstring>
#include <sodium.h>
#include <vector>

namespace tourvane {

// Both methods write the same key_id, which start() compares, so a signature and a key setting
// from one object belong together. The constructor must run first: it starts libsodium and fills
// all three fields.
struct TestSigningKey {
    std::array<std::uint8_t, 8> key_id{1, 2, 3, 4, 5, 6, 7, 8};
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};

    TestSigningKey() {
        if (sodium_init() < 0)
            std::abort();
        crypto_sign_keypair(public_key.data(), secret_key.data());
        // Replaces the initial values, so that two signers in one test have different ids.
        randombytes_buf(key_id.data(), key_id.size());
    }

    // base64 of the .pub file, as the updater's settings carry it.
    std::string public_key_setting() const {
        std::vector<std::uint8_t> raw{'E', 'd'};
        raw.insert(raw.end(), key_id.begin(), key_id.end());
        raw.insert(raw.end(), public_key.begin(), public_key.end());
        std::string file = "untrusted comment: minisign public key\n" + encode_base64(raw) + "\n";
        return encode_base64({reinterpret_cast<std::uint8_t const*>(file.data()), file.size()});
    }

    // base64 of a prehashed (ED) .sig file for the data.
    std::string sign(std::span<std::uint8_t const> data,
                     std::string const& trusted_comment = "timestamp:0\tfile:package.tar.gz") const {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        // Hashing in one call without a key and with the longest output gives the same digest as
        // the verifier's piecewise hashing; changing either parameter here would break every
        // check.
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secret_key.data());
        // Capital "ED" marks a signature over the hash, while the public key says "Ed" in both
        // cases.
        std::vector<std::uint8_t> block{'E', 'D'};
        block.insert(block.end(), key_id.begin(), key_id.end());
        block.insert(block.end(), signature.begin(), signature.end());
        // Only the 64 signature bytes go in, not the 10 bytes of algorithm and key id before them,
        // as finish() builds the same message.
        std::vector<unsigned char> global_message(signature.begin(), signature.end());
        global_message.insert(global_message.end(), trusted_comment.begin(), trusted_comment.end());
        std::array<unsigned char, crypto_sign_BYTES> global{};
        crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(),
                             secret_key.data());
        // The verifier reads the fields by line number, so a trusted comment with a line break
        // would push the global signature off the fourth line.
        std::string file = "untrusted comment: signature from tests\n" + encode_base64(block) +
                           "\ntrusted comment: " + trusted_comment + "\n" + encode_base64(global) + "\n";
        return encode_base64({reinterpret_cast<std::uint8_t const*>(file.data()), file.size()});
    }
};

} // namespace tourvane
