/*
 * Checks that JSON writing survives bytes that are not UTF-8 and that nesting is counted correctly
 * without parsing.
 */
#include "common/JsonText.h"

#include <gtest/gtest.h>

namespace tourvane {

TEST(JsonText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(json_text(nlohmann::json("caf\xe9")), "\"caf\xef\xbf\xbd\"");
    EXPECT_EQ(json_text(nlohmann::json{{"name", "\xff\xfe"}}), "{\"name\":\"\xef\xbf\xbd\xef\xbf\xbd\"}");
    EXPECT_EQ(json_text(nlohmann::json("plain")), "\"plain\"");
}

TEST(JsonText, NestingDepthIgnoresBracketsInsideStrings) {
    struct Case {
        std::string text;
        std::size_t depth;
    };
    // In the third case the depth runs 1, 2, 3, back to 2, then 3 and 4. An escaped quote does not
    // end a string, and closing brackets at depth 0 are ignored, so "]]]][" gives 1.
    for (auto const& [text, depth] : std::vector<Case>{{"1", 0},
                                                       {"[]", 1},
                                                       {R"({"a": [[1], {"b": []}]})", 4},
                                                       {R"(["[[[[", "\"[[["])", 1},
                                                       {std::string(100000, '['), 100000},
                                                       {"]]]][", 1}})
        EXPECT_EQ(json_nesting_depth(text), depth) << text.substr(0, 40);
}

} // namespace tourvane
