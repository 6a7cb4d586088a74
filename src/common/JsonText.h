// JSON text of a value for answers, channel messages and scripts. Text that is not UTF-8 (a file
// name, a database value) cannot be JSON; each bad byte is written as U+FFFD instead of failing.
//
//     json_text(nlohmann::json("a\xff"))   // "\"a\uFFFD\"" (as UTF-8), never an exception
#pragma once

#include "common/ErrorOr.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tourvane {

// Any nlohmann JSON type: nlohmann::json, or nlohmann::ordered_json where key order matters.
template <typename Json> std::string json_text(Json const& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace tourvane

namespace tourvane {

// The deepest nesting of arrays and objects in a JSON text, counted without parsing it. Writing
// a value walks it recursively, so the bridge refuses texts nested deeper than any page needs.
inline std::size_t json_nesting_depth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

inline constexpr std::size_t max_json_nesting_depth = 512;

// The one reader of JSON that comes from outside (request bodies, bytes included, posted messages,
// update manifests): refuses a text nested deeper than `max_depth` before parsing it (error kind
// "JsonDepth"), because copying, writing and destroying a value walk it recursively; a text that is
// not JSON fails with the kind "JsonSyntax".
//
//     auto value = TRY(read_bounded_json(text));   // "the request body is nested too deeply"
inline ErrorOr<nlohmann::json> read_bounded_json(std::string_view text, char const* what = "the request body",
                                                 std::size_t max_depth = max_json_nesting_depth) {
    if (json_nesting_depth(text) > max_depth)
        return Error::with_kind("JsonDepth", std::string(what) + " is nested too deeply");
    auto parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded())
        return Error::with_kind("JsonSyntax", std::string(what) + " is not valid JSON");
    return parsed;
}

template <typename Byte>
inline ErrorOr<nlohmann::json> read_bounded_json(std::vector<Byte> const& bytes,
                                                 char const* what = "the request body",
                                                 std::size_t max_depth = max_json_nesting_depth) {
    return read_bounded_json(std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()),
                             what, max_depth);
}

} // namespace tourvane
