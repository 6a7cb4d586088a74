/*
 * Runs key parsing and signature checks end to end with key pairs made at run time by
 * TestSigningKey. Its sign() makes prehashed signatures, so these tests go through the hashing
 * branch of the verifier. Two refusals are matched by message, which shows which check stopped
 * them.
 */
#include "services/updater/MinisignTesting.h"

#include <gtest/gtest.h>

namespace tourvane {

TEST(Minisign, AcceptsTheSignedPackage) {
    TestSigningKey signer;
    std::vector<std::uint8_t> package(100000);
    for (std::size_t i = 0; i < package.size(); ++i)
        package[i] = std::uint8_t(i * 7);
    auto key = MUST(MinisignPublicKey::parse(signer.public_key_setting()));
    EXPECT_FALSE(verify_minisign(package, signer.sign(package), key).is_error());
}

TEST(Minisign, RefusesTamperedPackagesSignaturesAndKeys) {
    TestSigningKey signer, other;
    std::vector<std::uint8_t> package{'p', 'a', 'c', 'k', 'a', 'g', 'e'};
    auto key = MUST(MinisignPublicKey::parse(signer.public_key_setting()));
    auto signature = signer.sign(package);

    auto tampered = package;
    tampered[0] ^= 1;
    EXPECT_EQ(verify_minisign(tampered, signature, key).error().message(),
              "The signature verification failed");

    auto other_key = MUST(MinisignPublicKey::parse(other.public_key_setting()));
    // Each signer draws a random key id, so the mismatch is found in start(), before any signature
    // is checked.
    EXPECT_EQ(verify_minisign(package, signature, other_key).error().message(),
              "The signature was created with a different key than the one provided");

    // The trusted comment cannot be changed without the secret key.
    auto file = MUST(decode_base64(signature));
    auto at = file.find("file:package");
    // The replacement has the same length and leaves the four lines and the data signature intact,
    // so only the global signature can fail.
    file.replace(at, 4, "FILE");
    auto changed_comment = encode_base64({reinterpret_cast<std::uint8_t const*>(file.data()), file.size()});
    EXPECT_TRUE(verify_minisign(package, changed_comment, key).is_error());

    EXPECT_TRUE(verify_minisign(package, "not a signature", key).is_error());
    EXPECT_TRUE(verify_minisign(package, "", key).is_error());
    EXPECT_TRUE(MinisignPublicKey::parse("garbage").is_error());
}

} // namespace tourvane
