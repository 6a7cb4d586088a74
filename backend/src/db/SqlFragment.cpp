#include "db/SqlFragment.h"

namespace tv::db {

std::string quoteIdent(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += "\"\"";
        else if (c != '\0')
            out.push_back(c);
    }
    out += "\"";
    return out;
}

} // namespace tv::db
