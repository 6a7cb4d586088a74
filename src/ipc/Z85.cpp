/*
 * Converts between groups of 4 bytes and 5 base-85 digits, refusing as an error value input that
 * does not divide into whole groups; empty input gives empty output.
 */
#include "ipc/Z85.h"

#include <array>
#include <string_view>

namespace tourvane {

// A character's position is its digit value in both directions, so the order must not change.
static constexpr std::string_view s_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

ErrorOr<std::string> z85_encode(std::span<std::uint8_t const> bytes) {
    if (bytes.size() % 4 != 0)
        return Error::with_kind("Z85", "input length must be a multiple of 4");
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t group = 0; group < bytes.size(); group += 4) {
        // The first byte is the most significant, whatever the byte order of the machine.
        std::uint32_t value = (std::uint32_t(bytes[group]) << 24) | (std::uint32_t(bytes[group + 1]) << 16) |
                              (std::uint32_t(bytes[group + 2]) << 8) | std::uint32_t(bytes[group + 3]);
        std::array<char, 5> digits{};
        // Division yields the lowest digit first, so the group is filled from its end.
        for (int position = 4; position >= 0; --position) {
            digits[position] = s_alphabet[value % 85];
            value /= 85;
        }
        text.append(digits.data(), digits.size());
    }
    return text;
}

ErrorOr<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
    if (text.size() % 5 != 0)
        return Error::with_kind("Z85", "input length must be a multiple of 5");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 5 * 4);
    for (std::size_t group = 0; group < text.size(); group += 5) {
        // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold; the wider type keeps
        // the excess visible to the range check below.
        std::uint64_t value = 0;
        for (std::size_t offset = 0; offset < 5; ++offset) {
            auto digit = s_alphabet.find(text[group + offset]);
            if (digit == std::string_view::npos)
                return Error::with_kind("Z85", "character outside the alphabet");
            value = value * 85 + digit;
        }
        if (value > 0xFFFFFFFFu)
            return Error::with_kind("Z85", "group value out of range");
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(std::uint8_t(value >> shift));
    }
    return bytes;
}

} // namespace tourvane
