/*
 * Runs readJson over a table in which each text comes with its limits and either the JsonProblem
 * it must be refused with or nullopt for a text that must be read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http/JsonReader.h"

using tv::http::JsonLimits;
using tv::http::JsonProblem;
using tv::http::readJson;

namespace {

std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonReader, RefusesWhatIsPastItsLimitsAndReadsTheRest) {
    struct Case {
        std::string what;
        std::string text;
        JsonLimits limits;
        std::optional<JsonProblem> problem; // nullopt: read
    };
    const std::string brackets(1000, '[');
    // A row with {} uses the default limits, which the first two rows pin at a depth of 64. Size
    // counts bytes: [1,2] is five and passes maxBytes = 5, while [1,22] is six and does not. The
    // NUL row states its length of 7, because a plain C string would end at the NUL.
    const Case cases[] = {
        {"at the depth limit", nested(64), {}, std::nullopt},
        {"one past the depth limit", nested(65), {}, JsonProblem::TooDeep},
        {"objects count as arrays do", R"({"a":{"a":{"a":1}}})", {.maxDepth = 2}, JsonProblem::TooDeep},
        {"far past it, unclosed", std::string(100000, '['), {}, JsonProblem::TooDeep},
        {"brackets inside a string are text", "[\"" + brackets + "\"]", {}, std::nullopt},
        {"an escaped quote does not end the string", R"(["\"[[[[", 1])", {.maxDepth = 1}, std::nullopt},
        {"at the size limit", "[1,2]", {.maxBytes = 5}, std::nullopt},
        {"past the size limit", "[1,22]", {.maxBytes = 5}, JsonProblem::TooLarge},
        {"invalid UTF-8 in a string", "[\"\xc3\x28\"]", {}, JsonProblem::Invalid},
        {"a NUL byte", std::string("[1,\0 2]", 7), {}, JsonProblem::Invalid},
        {"not JSON", "{\"a\":", {}, JsonProblem::Invalid},
        {"a NUL escaped in a value", R"({"a":"x\u0000y"})", {}, JsonProblem::HoldsNul},
        {"a NUL escaped in a key", R"({"a\u0000":1})", {}, JsonProblem::HoldsNul},
        {"an escaped backslash before u0000", R"(["\\u0000"])", {}, std::nullopt},
        {"another escape of a control character", R"(["\u0001"])", {}, std::nullopt},
        {"a scalar", "17", {.maxDepth = 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = readJson(c.text, c.limits);
        if (c.problem) {
            // ASSERT leaves the test when the text was read after all, so error() is asked only of
            // a refusal.
            ASSERT_FALSE(read) << c.what;
            EXPECT_EQ(read.error(), *c.problem) << c.what;
        } else {
            EXPECT_TRUE(read) << c.what;
        }
    }
}

} // namespace
