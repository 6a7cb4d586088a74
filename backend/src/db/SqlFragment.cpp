/*
 * Builds SQL text for double-quoted identifiers and for timestamps printed in UTC, where
 * isoTimestamp wraps the appending form.
 */
#include "db/SqlFragment.h"

namespace tv::db {

std::string quoteIdent(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // A NUL is dropped because it would end the text for a reader of C strings.
        if (c == '"')
            out += "\"\"";
        else if (c != '\0')
            out.push_back(c);
    }
    out += "\"";
    return out;
}

void appendIsoTimestamp(std::string& out, std::string_view expression) {
    out.append("to_char(")
        .append(expression)
        .append(" AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')");
}

std::string isoTimestamp(std::string_view expression) {
    std::string out;
    appendIsoTimestamp(out, expression);
    return out;
}

} // namespace tv::db
