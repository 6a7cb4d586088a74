#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv::http {

// Decodes %XX escapes; with plusAsSpace, '+' becomes ' ' (form encoding).
// Malformed escapes are kept literally.
std::string percentDecode(std::string_view text, bool plusAsSpace);
std::string percentEncode(std::string_view text);

// Splits "a=1&b=2" into decoded pairs in their order; a key without '=' has an empty value.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query);

} // namespace tv::http
