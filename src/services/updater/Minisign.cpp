/*
 * Parses minisign public keys and signature files and checks Ed25519 signatures with libsodium.
 * MinisignVerifier::start() settles the file's form, the algorithm and the key id before any data
 * is seen; update() then either feeds a BLAKE2b state or collects the bytes, and finish() checks
 * the data first and the trusted comment second. finish() has to be the last call, because it
 * finalizes the hash state. verify_minisign() runs the three steps over one buffer.
 */
#include "services/updater/Minisign.h"

#include <cstring>
#include <sodium.h>
#include <sstream>
#include <vector>

namespace tourvane {

static Error signature_error(std::string message) {
    return Error::with_kind("Signature", std::move(message));
}

// Decoding never makes the text longer (4 characters give at most 3 bytes), so a buffer of the
// text's size is enough. Blanks and line breaks are skipped; because no end pointer is passed,
// libsodium fails on any other character left over. Empty text decodes to an empty string, so
// callers check the size themselves.
ErrorOr<std::string> decode_base64(std::string const& text) {
    std::string decoded(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), text.data(),
                          text.size(), " \r\n\t", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return signature_error("invalid base64 text");
    decoded.resize(length);
    return decoded;
}

std::string encode_base64(std::span<std::uint8_t const> bytes) {
    std::string encoded(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The computed length includes the terminating NUL, which is cut off here: 3 bytes need a
    // buffer of 5 and give 4 characters.
    encoded.resize(std::strlen(encoded.c_str()));
    return encoded;
}

static std::vector<std::string> lines_of(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // Files with CRLF line ends give the same lines as those with LF, so the prefix checks and
        // the trusted comment carry no stray carriage return.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

static constexpr char s_untrusted_prefix[] = "untrusted comment:";

// The text of a minisign file: either as given or base64-wrapped once more.
static std::string unwrap_file(std::string const& text) {
    if (text.find(s_untrusted_prefix) != std::string::npos)
        return text;
    auto decoded = decode_base64(text);
    if (!decoded.is_error() && decoded.value().find(s_untrusted_prefix) != std::string::npos)
        return decoded.value();
    // A bare key line ends up here: it decodes, but to bytes without the comment prefix. It goes
    // back unchanged for the caller to judge.
    return text;
}

ErrorOr<MinisignPublicKey> MinisignPublicKey::parse(std::string const& text) {
    auto file = unwrap_file(text);
    std::string key_line = file;
    if (file.find(s_untrusted_prefix) != std::string::npos) {
        auto lines = lines_of(file);
        if (lines.size() < 2)
            return signature_error("invalid public key: expected a comment line and a key line");
        key_line = lines[1];
    }
    auto raw = decode_base64(key_line);
    // A key is 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the key itself. The
    // exact size check is what keeps the copies from offsets 2 and 10 within the data.
    if (raw.is_error() || raw.value().size() != 42 || raw.value().compare(0, 2, "Ed") != 0)
        return signature_error("invalid public key");
    MinisignPublicKey key;
    std::memcpy(key.key_id.data(), raw.value().data() + 2, 8);
    std::memcpy(key.key.data(), raw.value().data() + 10, 32);
    return key;
}

ErrorOr<MinisignVerifier> MinisignVerifier::start(std::string const& signature,
                                                  MinisignPublicKey const& key) {
    if (sodium_init() < 0)
        return signature_error("the crypto library could not start");
    auto lines = lines_of(unwrap_file(signature));
    // The line count is tested first, so the indexes up to 3 are valid. rfind with position 0
    // matches only at the start of a line.
    if (lines.size() < 4 || lines[0].rfind(s_untrusted_prefix, 0) != 0 ||
        lines[2].rfind("trusted comment: ", 0) != 0)
        return signature_error("invalid signature: expected four lines of a minisign signature file");
    auto signature_block = decode_base64(lines[1]);
    auto global_signature = decode_base64(lines[3]);
    // The block is 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the signature. The
    // global signature is a bare 64 bytes.
    if (signature_block.is_error() || signature_block.value().size() != 74 || global_signature.is_error() ||
        global_signature.value().size() != 64)
        return signature_error("invalid signature");
    auto const& block = signature_block.value();
    // "ED" signs the BLAKE2b hash of the data, "Ed" the data itself; this choice decides what
    // update() and finish() do.
    bool prehashed = block.compare(0, 2, "ED") == 0;
    if (!prehashed && block.compare(0, 2, "Ed") != 0)
        return signature_error("invalid signature: unknown algorithm");
    // The id is only a label that allows a clearer message early on; a matching id proves nothing
    // until finish() succeeds.
    if (std::memcmp(block.data() + 2, key.key_id.data(), 8) != 0)
        return signature_error("The signature was created with a different key than the one provided");
    MinisignVerifier verifier;
    verifier.m_key = key;
    verifier.m_prehashed = prehashed;
    std::memcpy(verifier.m_signature.data(), block.data() + 10, 64);
    std::memcpy(verifier.m_global_signature.data(), global_signature.value().data(), 64);
    verifier.m_trusted_comment = lines[2].substr(std::strlen("trusted comment: "));
    // Copies of a verifier share this one state, so data fed to one copy also changes the digest
    // of the others.
    verifier.m_hash = std::make_shared<crypto_generichash_state>();
    // BLAKE2b mixes the output length into its state, so this length must equal the digest size
    // that finish() asks for.
    crypto_generichash_init(verifier.m_hash.get(), nullptr, 0, crypto_generichash_BYTES_MAX);
    return verifier;
}

void MinisignVerifier::update(std::span<std::uint8_t const> data) {
    if (m_prehashed)
        crypto_generichash_update(m_hash.get(), data.data(), data.size());
    else
        m_data.insert(m_data.end(), data.begin(), data.end());
}

ErrorOr<void> MinisignVerifier::finish() {
    int verified;
    if (m_prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash_final(m_hash.get(), digest.data(), digest.size());
        verified =
            crypto_sign_verify_detached(m_signature.data(), digest.data(), digest.size(), m_key.key.data());
    } else {
        verified =
            crypto_sign_verify_detached(m_signature.data(), m_data.data(), m_data.size(), m_key.key.data());
    }
    if (verified != 0)
        return signature_error("The signature verification failed");
    // The trusted comment is signed together with the signature.
    std::vector<unsigned char> global_message(m_signature.begin(), m_signature.end());
    // The message is the 64 raw signature bytes followed by the comment text without its "trusted
    // comment: " label, which binds the comment to this one signature.
    global_message.insert(global_message.end(), m_trusted_comment.begin(), m_trusted_comment.end());
    if (crypto_sign_verify_detached(m_global_signature.data(), global_message.data(), global_message.size(),
                                    m_key.key.data()) != 0)
        return signature_error("The signature verification failed: the trusted comment was changed");
    return {};
}

ErrorOr<void> verify_minisign(std::span<std::uint8_t const> data, std::string const& signature,
                              MinisignPublicKey const& key) {
    auto verifier = TRY(MinisignVerifier::start(signature, key));
    verifier.update(data);
    return verifier.finish();
}

} // namespace tourvane
