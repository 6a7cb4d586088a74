/*
 * Turns URL text into plain strings and back, and breaks a query string into pairs. Decoding is a
 * single pass, so an escape that appears only through decoding stays as it is: %2541 becomes %41.
 * Query parsing splits on the raw separators first and decodes afterwards, which keeps an encoded
 * & or = inside its key or value.
 */
#include "http/Url.h"

namespace tv::http {
namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string percentDecode(std::string_view text, bool plusAsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Two more characters must follow the '%'; in "%4" the sign is copied as it is and the 4
        // follows on the next turn.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusAsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would index digits out of range; byte 0xE9 becomes %E9
    // through indexes 14 and 9.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        auto part = query.substr(start, end - start);
        // Empty parts, as in "a=1&&b=2" or after a trailing '&', yield no pair.
        if (!part.empty()) {
            // Only the first '=' separates, so "a=b=c" gives the value "b=c".
            auto eq = part.find('=');
            if (eq == std::string_view::npos)
                out.emplace_back(percentDecode(part, true), "");
            else
                out.emplace_back(percentDecode(part.substr(0, eq), true),
                                 percentDecode(part.substr(eq + 1), true));
        }
        start = end + 1;
    }
    return out;
}

} // namespace tv::http
