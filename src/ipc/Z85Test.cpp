/*
 * Checks the Z85 conversions against known texts, a round trip and refused input.
 */
#include "ipc/Z85.h"

#include <gtest/gtest.h>

namespace tourvane {

TEST(Z85, EncodesTheReferenceVector) {
    // The example of the ZeroMQ specification.
    std::vector<std::uint8_t> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(MUST(z85_encode(bytes)), "HelloWorld");
}

TEST(Z85, EdgeValuesAndRoundTrip) {
    std::vector<std::uint8_t> zeros(16, 0x00), ones(16, 0xFF);
    EXPECT_EQ(MUST(z85_encode(zeros)), std::string(20, '0'));
    // 0xFFFFFFFF splits into the digits 82, 23, 54, 12 and 0, which are "%nSc0"; it is the largest
    // group that decodes.
    EXPECT_EQ(MUST(z85_encode(ones)), "%nSc0%nSc0%nSc0%nSc0");
    std::vector<std::uint8_t> mixed;
    for (int i = 0; i < 16; ++i)
        mixed.push_back(std::uint8_t(i * 37 + 11));
    EXPECT_EQ(MUST(z85_decode(MUST(z85_encode(mixed)))), mixed);
}

TEST(Z85, RefusesBadLengthsAndCharacters) {
    std::vector<std::uint8_t> three{1, 2, 3};
    EXPECT_TRUE(z85_encode(three).is_error());
    EXPECT_TRUE(z85_decode("abcd").is_error());
    // Five characters pass the length check, so it is the quote that is refused.
    EXPECT_TRUE(z85_decode("abc\"d").is_error());
    EXPECT_TRUE(z85_decode("#####").is_error()); // 84*(85^4+..) exceeds 32 bits
}

} // namespace tourvane
