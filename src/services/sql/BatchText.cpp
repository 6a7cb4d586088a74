/*
 * Reads a batch of SQL statements from JSON text of one fixed shape, in a single pass and without
 * building a JSON tree. The object and array readers drive a Cursor over the bytes, and callbacks
 * put what it reads into a BatchText. Texts without escapes are views into the input, and texts
 * with escapes are views into the batch's unescaped buffer, so the input bytes must outlive the
 * result and the buffer must never reallocate. Any departure from the shape gives up the whole
 * batch and returns null.
 */
#include "services/sql/BatchText.h"

#include <charconv>
#include <glib.h>
#include <optional>

namespace tourvane {

namespace {

// Reads forward only. A failed read may leave the position in the middle of a value, so callers
// must abandon the input and not try another reading.
class Cursor {
public:
    Cursor(char const* start, char const* end, std::string& unescaped)
        : m_at(start), m_end(end), m_unescaped(unescaped) {}

    bool at_end() {
        skip_space();
        return m_at == m_end;
    }

    // Takes `c` (after white space) when it is next.
    bool take(char c) {
        skip_space();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // Returns a view straight into the input up to the closing quote. The first backslash switches
    // to escaped_text, which starts again from the same first character.
    std::optional<std::string_view> text() {
        if (!take('"'))
            return std::nullopt;
        auto const* start = m_at;
        // The cast matters where char is signed: bytes of non-ASCII characters would be negative
        // and be mistaken for control characters, which JSON forbids unescaped.
        while (m_at != m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) >= 0x20)
            ++m_at;
        if (m_at == m_end || static_cast<unsigned char>(*m_at) < 0x20)
            return std::nullopt;
        if (*m_at == '"')
            return std::string_view(start, m_at++ - start);
        return escaped_text(start);
    }

    // Accepts texts, null and numbers. Anything else, such as true, false or a nested array, falls
    // through to number() and fails there for want of a digit.
    std::optional<BatchValue> value() {
        skip_space();
        if (m_at == m_end)
            return std::nullopt;
        if (*m_at == '"') {
            auto text = this->text();
            if (!text)
                return std::nullopt;
            return BatchValue{BatchValue::Kind::Text, 0, *text};
        }
        // What follows the word is not looked at here: "nullx" is caught by read_array, which
        // finds neither a comma nor a bracket.
        if (m_end - m_at >= 4 && std::string_view(m_at, 4) == "null") {
            m_at += 4;
            return BatchValue{};
        }
        return number();
    }

private:
    void skip_space() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool digits() {
        auto const* start = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at != start;
    }

    // A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    std::optional<BatchValue> number() {
        auto const* start = m_at;
        if (*m_at == '-')
            ++m_at;
        if (m_at == m_end)
            return std::nullopt;
        // A leading zero stands alone. For "01" the number ends after the 0, and the array reader
        // then fails on the 1.
        if (*m_at == '0')
            ++m_at;
        else if (!digits())
            return std::nullopt;
        // The comma operator steps over the point before digits are demanded, so "1." is refused.
        if (m_at != m_end && *m_at == '.' && (++m_at, !digits()))
            return std::nullopt;
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (!digits())
                return std::nullopt;
        }
        BatchValue value{BatchValue::Kind::Number, 0, {}};
        // The grammar has been checked by now, so this only converts, independent of the locale. A
        // value outside the range of the number's type reports an error and is refused.
        auto [end, error] = std::from_chars(start, m_at, value.number);
        if (error != std::errc() || end != m_at)
            return std::nullopt;
        return value;
    }

    // Takes exactly four hexadecimal digits of either case: "00e9" gives 14 * 16 + 9 = 233.
    std::optional<std::uint32_t> hex_unit() {
        if (m_end - m_at < 4)
            return std::nullopt;
        std::uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = g_ascii_xdigit_value(*m_at++);
            if (digit < 0)
                return std::nullopt;
            unit = unit * 16 + std::uint32_t(digit);
        }
        return unit;
    }

    // After `\u`: one code point, a surrogate pair taken whole; none for a lone surrogate.
    std::optional<std::uint32_t> code_point() {
        auto unit = hex_unit();
        if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF))
            return std::nullopt;
        if (*unit < 0xD800 || *unit > 0xDBFF)
            return unit;
        if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
            return std::nullopt;
        m_at += 2;
        auto low = hex_unit();
        if (!low || *low < 0xDC00 || *low > 0xDFFF)
            return std::nullopt;
        // Each half carries 10 bits. D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
    }

    // A text with escapes, from its first character: copied unescaped.
    std::optional<std::string_view> escaped_text(char const* start) {
        // Growing the buffer would move it and leave the views of earlier texts dangling, so a
        // text that might not fit is refused instead of appended.
        auto from = m_unescaped.size();
        // The unescaped text is never longer than the escaped one, so this stays within the capacity
        // reserved for all of them.
        if (m_unescaped.capacity() - from < std::size_t(m_end - start))
            return std::nullopt;
        m_unescaped.append(start, m_at);
        while (m_at != m_end && *m_at != '"') {
            auto c = *m_at++;
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                m_unescaped.push_back(c);
                continue;
            }
            if (m_at == m_end)
                return std::nullopt;
            switch (auto escape = *m_at++) {
            case '"':
            case '\\':
            case '/':
                m_unescaped.push_back(escape);
                break;
            case 'b':
                m_unescaped.push_back('\b');
                break;
            case 'f':
                m_unescaped.push_back('\f');
                break;
            case 'n':
                m_unescaped.push_back('\n');
                break;
            case 'r':
                m_unescaped.push_back('\r');
                break;
            case 't':
                m_unescaped.push_back('\t');
                break;
            case 'u': {
                auto point = code_point();
                if (!point)
                    return std::nullopt;
                char utf8[6];
                m_unescaped.append(utf8, std::size_t(g_unichar_to_utf8(gunichar(*point), utf8)));
                break;
            }
            default:
                return std::nullopt;
            }
        }
        if (m_at == m_end)
            return std::nullopt;
        ++m_at;
        return std::string_view(m_unescaped).substr(from);
    }

    char const* m_at;
    char const* m_end;
    std::string& m_unescaped;
};

// Reads `{"key": ..., ...}`, handing each key to `field`, which reads its value; every key must be
// known to `field` and come once.
template <typename Field>
bool read_object(Cursor& cursor, std::vector<std::string_view> const& keys, Field field) {
    if (!cursor.take('{'))
        return false;
    std::vector<bool> seen(keys.size(), false);
    // An empty object is refused at once, since the callers here require two keys.
    if (cursor.take('}'))
        return false;
    do {
        auto key = cursor.text();
        if (!key || !cursor.take(':'))
            return false;
        std::size_t index = 0;
        while (index < keys.size() && keys[index] != *key)
            ++index;
        // The order is needed: an unknown key must stop before seen is indexed, and a repeated one
        // before field stores its value a second time.
        if (index == keys.size() || seen[index] || !field(index))
            return false;
        seen[index] = true;
    } while (cursor.take(','));
    if (!cursor.take('}'))
        return false;
    for (bool was_seen : seen) {
        if (!was_seen)
            return false;
    }
    return true;
}

// Reads `[item, ...]`, each item by `item`.
template <typename Item> bool read_array(Cursor& cursor, Item item) {
    if (!cursor.take('['))
        return false;
    if (cursor.take(']'))
        return true;
    // After a comma another item must follow, so a trailing comma fails.
    do {
        if (!item())
            return false;
    } while (cursor.take(','));
    return cursor.take(']');
}

// Rows are stored flat: [[1,2],[3]] gives the values 1, 2, 3 and the row ends 2, 3. An empty row
// repeats the previous end, or gives 0 when it comes first. The keys may come in either order.
bool read_statement(Cursor& cursor, BatchTextStatement& statement) {
    return read_object(cursor, {"query", "rows"}, [&](std::size_t key) {
        if (key == 0) {
            auto query = cursor.text();
            statement.query = query.value_or(std::string_view());
            return query.has_value();
        }
        return read_array(cursor, [&] {
            bool read = read_array(cursor, [&] {
                auto value = cursor.value();
                if (value)
                    statement.values.push_back(*value);
                return value.has_value();
            });
            statement.row_ends.push_back(statement.values.size());
            return read;
        });
    });
}

} // namespace

std::unique_ptr<BatchText> read_batch_text(std::span<std::uint8_t const> bytes) {
    auto const* start = reinterpret_cast<char const*>(bytes.data());
    // Checked once for the whole input, so that the views taken later are valid UTF-8. It also
    // lets the cursor look for quotes byte by byte, as no byte of a multi-byte character equals an
    // ASCII one.
    if (!g_utf8_validate_len(start, bytes.size(), nullptr))
        return nullptr;
    auto batch = std::make_unique<BatchText>();
    // Must come before the first read: all unescaped texts together are no longer than the input,
    // so this one reservation serves them all.
    batch->unescaped.reserve(bytes.size() + 32);
    Cursor cursor(start, start + bytes.size(), batch->unescaped);
    bool read = read_object(cursor, {"db", "statements"}, [&](std::size_t key) {
        if (key == 0) {
            auto db = cursor.text();
            if (db)
                batch->db = std::string(*db);
            return db.has_value();
        }
        return read_array(cursor, [&] {
            // The reference from back() is used only until this statement has been read, so growth
            // of the vector at the next one does no harm.
            batch->statements.emplace_back();
            return read_statement(cursor, batch->statements.back());
        });
    });
    // Only white space may follow the closing brace. A batch read in part is dropped here along
    // with everything collected so far.
    if (!read || !cursor.at_end())
        return nullptr;
    return batch;
}

} // namespace tourvane
