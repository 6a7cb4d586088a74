/*
 * Checks that the text reader returns the right values for a well-formed bulk write and null for
 * input it must hand back to the JSON reader. The first test follows one accepted text through
 * statements, rows and values. The second feeds a list of refused texts, then one accepted text as
 * a control.
 */
#include "services/sql/BatchText.h"

#include <gtest/gtest.h>

namespace tourvane {

// The answer holds views into text, so the string passed in must live as long as the batch is
// used.
static std::unique_ptr<BatchText> read_batch(std::string const& text) {
    return read_batch_text(std::span(reinterpret_cast<std::uint8_t const*>(text.data()), text.size()));
}

TEST(BatchText, ReadsTheStatementsRowsAndValuesWithEscapesUndone) {
    std::string text =
        R"j( {"db":"sqlite:t.db", "statements":[{"query":"INSERT INTO t VALUES (?, ?, ?)","rows":[)j"
        R"j(["plain", -1.5e3, null], ["q\"b\\s\/\n\t\u00e9\ud83d\ude00", 0, 12], []]},)j"
        R"j({"rows":[], "query":"DELETE FROM t"}]} )j";
    auto batch = read_batch(text);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->db, "sqlite:t.db");
    ASSERT_EQ(batch->statements.size(), 2u);
    auto const& insert = batch->statements[0];
    EXPECT_EQ(insert.query, "INSERT INTO t VALUES (?, ?, ?)");
    ASSERT_EQ(insert.rows(), 3u);
    auto first = insert.row(0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].kind, BatchValue::Kind::Text);
    EXPECT_EQ(first[0].text, "plain");
    EXPECT_EQ(first[1].kind, BatchValue::Kind::Number);
    EXPECT_EQ(first[1].number, -1500);
    EXPECT_EQ(first[2].kind, BatchValue::Kind::Null);
    auto second = insert.row(1);
    // The escaped pair d83d, de00 joins into the one character U+1F600, and the escaped slash
    // loses its backslash.
    EXPECT_EQ(second[0].text, "q\"b\\s/\n\t\u00e9\U0001F600");
    EXPECT_EQ(second[1].number, 0);
    EXPECT_EQ(second[2].number, 12);
    // An empty row still counts as a row: its end equals the previous row's end, so the span has
    // length 0.
    EXPECT_EQ(insert.row(2).size(), 0u);
    // This statement gives its rows before its query, so key order must not matter.
    EXPECT_EQ(batch->statements[1].query, "DELETE FROM t");
    EXPECT_EQ(batch->statements[1].rows(), 0u);
}

TEST(BatchText, LeavesEverythingElseToTheJsonReader) {
    auto with_rows = [](std::string const& rows) {
        return R"j({"db":"sqlite:t.db","statements":[{"query":"INSERT INTO t VALUES (?)","rows":)j" + rows +
               "}]}";
    };
    // Each text breaks the shape in one way, such as a lone surrogate half, a raw newline inside a
    // text, a leading zero, a missing key or text after the end.
    std::string const cases[] = {
        with_rows(R"j([[true]])j"),
        with_rows(R"j([[{"a":1}]])j"),
        with_rows(R"j([[[1]]])j"),
        with_rows(R"j([1])j"),
        with_rows(R"j([["\ud83d"]])j"),
        with_rows(R"j([["\ude00x"]])j"),
        with_rows(R"j([["\x"]])j"),
        with_rows("[[\"a\nb\"]]"),
        with_rows(R"j([[01]])j"),
        with_rows(R"j([[1.]])j"),
        with_rows(R"j([[-]])j"),
        with_rows(R"j([["a"],])j"),
        with_rows("[[\"\xff\"]]"),
        R"j({"db":"sqlite:t.db","statements":[{"query":"X"}]})j",
        R"j({"db":"sqlite:t.db","statements":[{"query":"X","rows":[],"extra":1}]})j",
        R"j({"db":"sqlite:t.db","db":"sqlite:u.db","statements":[]})j",
        R"j({"db":1,"statements":[]})j",
        R"j({"statements":[]})j",
        R"j({"db":"sqlite:t.db","statements":[]} x)j",
        R"j({"db":"sqlite:t.db","statements":[)j",
        "",
    };
    for (auto const& text : cases)
        EXPECT_FALSE(read_batch(text)) << text;
    // An empty statement list is accepted, so the similar texts above are refused for their own
    // defect.
    EXPECT_TRUE(read_batch(R"j({"db":"sqlite:t.db","statements":[]})j"));
}

} // namespace tourvane
