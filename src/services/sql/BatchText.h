// A bulk write's arguments read straight from the bytes of their JSON text, without building a
// JSON tree, for the shape the front end sends:
//   {"db": text, "statements": [{"query": text, "rows": [[null | number | text, ...], ...]}, ...]}
// Texts are views into the bytes (or into the reader's own copy of the texts that had escapes).
// Anything else (other keys, other value types, a repeated key, text that is not UTF-8, broken
// JSON) is not read here: the caller reads it as JSON instead, which answers what is wrong.
//
//     auto batch = read_batch_text(bytes);   // null: read the bytes as JSON instead
//     batch->statements[0].query, batch->statements[0].row(0)[1].text
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tourvane {

struct BatchValue {
    enum class Kind {
        Null,
        Number,
        Text,
    };
    Kind kind = Kind::Null;
    double number = 0;
    std::string_view text;
};

struct BatchTextStatement {
    std::string_view query;
    // Every row's values one after another; a row ends where `row_ends` says.
    std::vector<BatchValue> values;
    std::vector<std::size_t> row_ends;

    std::size_t rows() const { return row_ends.size(); }
    std::span<BatchValue const> row(std::size_t index) const {
        auto start = index == 0 ? 0 : row_ends[index - 1];
        return {values.data() + start, row_ends[index] - start};
    }
};

struct BatchText {
    std::string db;
    std::vector<BatchTextStatement> statements;
    // The texts that had escapes, unescaped; never grows past the capacity reserved at the start,
    // so views into it stay valid.
    std::string unescaped;
};

// Null when the bytes are not of the shape above. The bytes must outlive the answer.
std::unique_ptr<BatchText> read_batch_text(std::span<std::uint8_t const>);

} // namespace tourvane
