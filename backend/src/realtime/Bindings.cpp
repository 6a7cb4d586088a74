/*
 * Turns a client's postgres_changes request into a checked Binding at join time, and later decides
 * for a row change whether that binding wants it. parseBinding checks event, schema and table and
 * passes the filter string to parseFilter, which relies on the list helpers to undo quoting.
 * Refusals come back as a BindingProblem inside the variant, with a message the connection can
 * send on. matches compares the stored filter values with the row through filterText, so both
 * sides are plain text. No state is kept between calls.
 */
#include "realtime/Bindings.h"

#include <algorithm>

namespace tv::realtime {

using nlohmann::json;

// Accepts 1 to 63 bytes, a letter or underscore first. The casts to unsigned char matter: the
// character tests are undefined for negative char values.
bool validIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 63)
        return false;
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

namespace {

// Splits "a,b,\"c,d\"" as the filter builder writes lists (quotes for reserved characters).
std::optional<std::vector<std::string>> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    // wasQuoted outlives the closing quote, so an item written as "" still counts as a value
    // although current is empty.
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Inside quotes a backslash makes the next character literal, so \" does not end the
            // item.
            if (c == '\\' && i + 1 < text.size())
                current.push_back(text[++i]);
            else if (c == '"')
                quoted = false;
            else
                current.push_back(c);
        } else if (c == '"') {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            out.push_back(current);
            current.clear();
            wasQuoted = false;
        } else {
            current.push_back(c);
        }
    }
    if (quoted)
        return std::nullopt;
    // Empty text gives an empty list, while "a," gives two values, "a" and "".
    if (!current.empty() || wasQuoted || !out.empty())
        out.push_back(current);
    return out;
}

// Strips quotes only when the text is one quoted item: "a,b" in quotes becomes a,b, but "x","y"
// parses to two items and is returned as written.
std::string unquote(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        auto list = splitList(text);
        if (list && list->size() == 1)
            return list->front();
    }
    return text;
}

} // namespace

// Splits at the first '=' and then the first '.', so the value may hold both: name=eq.a.b=c gives
// column name, operator eq and value a.b=c.
std::variant<Filter, BindingProblem> parseFilter(const std::string& text) {
    auto eq = text.find('=');
    if (eq == std::string::npos)
        return BindingProblem{"filter must look like column=eq.value"};
    Filter f;
    f.column = text.substr(0, eq);
    if (!validIdentifier(f.column))
        return BindingProblem{"filter column is not a valid name"};
    auto rest = text.substr(eq + 1);
    auto dot = rest.find('.');
    if (dot == std::string::npos)
        return BindingProblem{"filter must look like column=eq.value"};
    auto op = rest.substr(0, dot);
    auto value = rest.substr(dot + 1);
    if (op == "eq" || op == "neq") {
        f.op = op == "eq" ? FilterOp::Eq : FilterOp::Neq;
        f.values = {unquote(value)};
    } else if (op == "in") {
        if (value.size() < 2 || value.front() != '(' || value.back() != ')')
            return BindingProblem{"in filter must look like in.(a,b)"};
        auto list = splitList(value.substr(1, value.size() - 2));
        // in.() yields an empty list and is refused; in.("") passes with one empty value.
        if (!list || list->empty() || list->size() > 100)
            return BindingProblem{"in filter needs between 1 and 100 values"};
        f.op = FilterOp::In;
        f.values = *list;
    } else {
        return BindingProblem{"filter operator " + op + " is not supported (eq, neq, in)"};
    }
    return f;
}

std::variant<Binding, BindingProblem> parseBinding(const json& spec, std::int64_t id) {
    if (!spec.is_object())
        return BindingProblem{"each postgres_changes entry must be an object"};
    Binding b;
    b.id = id;
    // The echo keeps the client's own spelling; only b.event is upper-cased below.
    b.echo = spec;
    b.event = spec.value("event", std::string());
    std::transform(b.event.begin(), b.event.end(), b.event.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    if (b.event != "*" && b.event != "INSERT" && b.event != "UPDATE" && b.event != "DELETE")
        return BindingProblem{"event must be *, INSERT, UPDATE or DELETE"};
    b.schema =
        spec.contains("schema") && spec["schema"].is_string() ? spec["schema"].get<std::string>() : "public";
    // Only the public tables are offered; other schemas (auth, storage) hold the server's own records.
    if (b.schema != "public")
        return BindingProblem{"only the public schema can be subscribed to"};
    // A missing or non-string table becomes "", which matches treats as every table.
    b.table = spec.contains("table") && spec["table"].is_string() ? spec["table"].get<std::string>() : "";
    if (!b.table.empty() && b.table != "*" && !validIdentifier(b.table))
        return BindingProblem{"table is not a valid name"};
    if (spec.contains("filter") && !spec["filter"].is_null()) {
        if (!spec["filter"].is_string())
            return BindingProblem{"filter must be a string"};
        auto f = parseFilter(spec["filter"].get<std::string>());
        if (auto* p = std::get_if<BindingProblem>(&f))
            return *p;
        b.filter = std::get<Filter>(std::move(f));
    }
    return b;
}

// Strings are returned without the quotes dump() would add. Null has no text form, so it can equal
// no filter value, not even an empty one.
std::optional<std::string> filterText(const json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return std::nullopt;
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    if (value.is_number())
        return value.dump();
    return value.dump();
}

bool matches(const Binding& binding, const std::string& table, const std::string& type, const json& row) {
    if (binding.event != "*" && binding.event != type)
        return false;
    if (!binding.table.empty() && binding.table != "*" && binding.table != table)
        return false;
    if (!binding.filter)
        return true;
    const auto& f = *binding.filter;
    // A row without the filtered column is rejected for neq as well.
    if (!row.is_object() || !row.contains(f.column))
        return false;
    auto text = filterText(row[f.column]);
    bool found = text && std::find(f.values.begin(), f.values.end(), *text) != f.values.end();
    // With neq.5 a row holding 7 passes, while 5 and null do not; null behaves as in an SQL
    // comparison.
    if (f.op == FilterOp::Neq)
        return text && !found;
    return found;
}

} // namespace tv::realtime
