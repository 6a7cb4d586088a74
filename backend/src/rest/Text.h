#pragma once
// Small text helpers shared by the REST request parsers.
#include <charconv>
#include <optional>
#include <string>

namespace tv::rest {

// The text without leading and trailing spaces and tabs.
inline std::string trimSpaces(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A whole text of decimal digits as a number; nullopt for anything else.
inline std::optional<long long> nonNegativeInteger(const std::string& text) {
    long long out = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || ptr != text.data() + text.size() || out < 0)
        return std::nullopt;
    return out;
}

} // namespace tv::rest
