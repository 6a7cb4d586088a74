// Checks minisign signatures (Ed25519, plain or over the BLAKE2b-512 hash of the data) of update
// packages against the configured public key.
//
//     auto key = TRY(MinisignPublicKey::parse(settings.pubkey));   // base64 of the .pub file
//     TRY(verify_minisign(package_bytes, manifest_signature, key));  // base64 of the .sig file
#pragma once

#include "common/ErrorOr.h"

#include <array>
#include <memory>
#include <sodium.h>
#include <vector>
#include <cstdint>
#include <span>
#include <string>

namespace tourvane {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};

    // The base64 text of a minisign public-key file, or the file itself, or its key line.
    static ErrorOr<MinisignPublicKey> parse(std::string const& text);
};

ErrorOr<void> verify_minisign(std::span<std::uint8_t const> data, std::string const& signature,
                              MinisignPublicKey const&);

// The same check over data that arrives in pieces (a download as it streams to disk): the
// signature's form and key are checked at start, the data is hashed piece by piece. A legacy
// signature over the data itself (not its hash) keeps the data in memory to check it at the end.
//
//     auto verifier = TRY(MinisignVerifier::start(signature, key));
//     verifier.update(chunk); ...
//     TRY(verifier.finish());
class MinisignVerifier {
public:
    static ErrorOr<MinisignVerifier> start(std::string const& signature, MinisignPublicKey const&);
    bool is_prehashed() const { return m_prehashed; }
    void update(std::span<std::uint8_t const>);
    ErrorOr<void> finish();
    // The signed comment ("timestamp:...\tfile:...\tversion:..."); to be trusted only after finish().
    std::string const& trusted_comment() const { return m_trusted_comment; }

private:
    MinisignVerifier() = default;
    MinisignPublicKey m_key;
    bool m_prehashed{true};
    std::array<std::uint8_t, 64> m_signature{};
    std::array<std::uint8_t, 64> m_global_signature{};
    std::string m_trusted_comment;
    std::shared_ptr<crypto_generichash_state> m_hash;
    std::vector<std::uint8_t> m_data;
};

// Base64 (standard alphabet) helpers shared by the updater and its tests.
ErrorOr<std::string> decode_base64(std::string const& text);
std::string encode_base64(std::span<std::uint8_t const> bytes);

} // namespace tourvane
