// Checks minisign signatures (Ed25519, plain or over the BLAKE2b-512 hash of the data) of update
// packages against the configured public key.
//
//     auto key = TRY(MinisignPublicKey::parse(settings.pubkey));   // base64 of the .pub file
//     TRY(verify_minisign(package_bytes, manifest_signature, key));  // base64 of the .sig file
#pragma once

#include "common/ErrorOr.h"

#include <array>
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

// Base64 (standard alphabet) helpers shared by the updater and its tests.
ErrorOr<std::string> decode_base64(std::string const& text);
std::string encode_base64(std::span<std::uint8_t const> bytes);

} // namespace tourvane
