/*
 * Turns the query string of a REST request into QueryParams: a select list, condition trees, order
 * terms, paging and column lists, or the first ApiError met on the way. parseQueryParams walks the
 * key and value pairs and picks a parser by key; filters go through addFilterParam, which sends a
 * dotted key to the settings of the embedding it names. Lists are cut by one shared scanner,
 * reached through splitTopLevel and nestingOf, so the parsers agree on what quotes, parentheses
 * and braces protect. parseSelect and parseLogic call themselves for nested groups and measure the
 * nesting before they descend. Names are checked here by shape alone.
 */
#include "rest/QueryParams.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "http/Url.h"
#include "rest/Text.h"

namespace tv::rest {

using errors::ApiError;
using errors::badQueryParam;

namespace {

// parseFilter looks an operator up here only after cutting off a leading "not." and a modifier in
// parentheses, so the set holds bare names.
const std::set<std::string> kOperators = {
    "eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "match", "imatch", "is",    "isdistinct", "in",
    "cs", "cd",  "ov", "sl",  "sr", "nxl", "nxr",  "adj",   "fts",   "plfts",  "phfts", "wfts"};
const std::set<std::string> kTextSearch = {"fts", "plfts", "phfts", "wfts"};
// The operators that accept (any) and (all). neq is not among them, so neq(any) is refused as
// unsupported, while fts(any) takes "any" as a text search configuration.
const std::set<std::string> kQuantifiable = {"eq",   "gt",    "gte",   "lt",    "lte",
                                             "like", "ilike", "match", "imatch"};
const std::set<std::string> kAggregates = {"count", "sum", "avg", "min", "max"};
// A cast is a type name rather than a value, so the cast of a column and the cast of an
// aggregate's result are both accepted only from this list. The comparison is exact: INT is
// refused.
const std::set<std::string> kCasts = {"text",        "int",     "integer", "int4",   "bigint",
                                      "int8",        "numeric", "float",   "float8", "double precision",
                                      "boolean",     "bool",    "json",    "jsonb",  "date",
                                      "timestamptz", "uuid"};

// The length is counted in bytes, as PostgreSQL counts its default limit of 63 for an identifier,
// so a name in multi-byte letters reaches it with fewer characters.
bool validName(const std::string& name) {
    // Names are checked against the schema later; here only shapes that can never be names are refused.
    return !name.empty() && name.size() <= 63 && std::none_of(name.begin(), name.end(), [](unsigned char c) {
        // The character is taken as unsigned so that the bytes of UTF-8 letters, 0x80 and above,
        // do not turn negative and fall under 0x20.
        return c < 0x20 || c == '"' || c == '(' || c == ')' || c == ',';
    });
}

// Strips one layer of double quotes with backslash escapes.
std::string unquote(const std::string& item) {
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') {
        std::string out;
        for (std::size_t i = 1; i + 1 < item.size(); ++i) {
            // A backslash right before the closing quote has nothing left to escape and is kept as
            // a plain character; elsewhere the character after it is taken literally, so "a\"b"
            // gives a"b.
            if (item[i] == '\\' && i + 2 < item.size())
                out.push_back(item[++i]);
            else
                out.push_back(item[i]);
        }
        return out;
    }
    return item;
}

// A value as written: plain text as it is, a quoted one without its quotes;
// nullopt for a quote that does not close exactly at the value's end.
std::optional<std::string> valueText(const std::string& item) {
    // Only a quote in first place makes a value quoted; in 5"x the quote is an ordinary character.
    if (item.empty() || item.front() != '"')
        return item;
    // Looks for the first quote that is not escaped. In "a"b it stands before the last character,
    // so the value is refused instead of losing its tail.
    for (std::size_t i = 1; i < item.size(); ++i) {
        if (item[i] == '\\')
            ++i;
        else if (item[i] == '"')
            return i + 1 == item.size() ? std::optional(unquote(item)) : std::nullopt;
    }
    return std::nullopt;
}

ApiError unbalanced(const std::string& what, const std::string& text) {
    return badQueryParam("\"failed to parse " + what + " (" + text + ")\"",
                         "unbalanced parentheses, braces or quotes");
}

// "data->a->>b" as the column "data" and its path; a name without arrows has an empty path.
std::variant<std::pair<std::string, JsonPath>, ApiError> parseColumnPath(const std::string& text) {
    // The name is returned unchecked and may be empty, as for "->a"; the callers pass it to
    // validName.
    auto arrow = text.find("->");
    if (arrow == std::string::npos)
        return std::make_pair(text, JsonPath{});
    std::string name = text.substr(0, arrow);
    JsonPath path;
    std::size_t at = arrow;
    while (at != std::string::npos) {
        JsonStep step;
        // The longer arrow has to be tested first, since "->" also matches the start of "->>". For
        // "data->a->>b" the first arrow is at 4 and gives key "a" as JSON; the next is at 7, its
        // key starts at 10 and gives "b" as text.
        step.asText = text.compare(at, 3, "->>") == 0;
        std::size_t keyStart = at + (step.asText ? 3 : 2);
        auto next = text.find("->", keyStart);
        step.key =
            unquote(text.substr(keyStart, next == std::string::npos ? std::string::npos : next - keyStart));
        // Catches a trailing arrow, as in "data->", and two arrows in a row, as in "data->->a".
        if (step.key.empty())
            return badQueryParam("\"failed to parse JSON path (" + text + ")\"", "a JSON path key is empty");
        path.push_back(step);
        at = next;
    }
    return std::make_pair(name, path);
}

} // namespace

namespace {

// The result of one scan: the pieces between separators, the greatest depth of parentheses (braces
// are not counted in it), and whether every quote, parenthesis and brace found its partner.
struct Scan {
    std::vector<std::string> items;
    int deepest = 0;
    bool balanced = true;
};

// One pass over a text by the dialect's grammar: quoted runs first, then
// parentheses and braces, items at separators outside all of them.
Scan scan(const std::string& text, char separator) {
    Scan out;
    std::string current;
    int parens = 0, braces = 0;
    bool quoted = false;
    char previous = '\0';
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Quotes and backslashes stay in the item, so that valueText or unquote can still tell
            // a quoted value from a plain one. The character after a backslash is taken along at
            // once, so an escaped quote does not end the run.
            current.push_back(c);
            if (c == '\\' && i + 1 < text.size())
                current.push_back(text[++i]);
            else if (c == '"')
                quoted = false;
            previous = c;
            continue;
        }
        // A quote opens a quoted run only where a value can begin: at the start of an item or
        // right after a dot, an opening parenthesis, a comma or an opening brace. In name.eq.5"x
        // the quote is therefore plain text and needs no partner.
        bool valueStart =
            current.empty() || previous == '.' || previous == '(' || previous == ',' || previous == '{';
        if (c == '"' && valueStart) {
            quoted = true;
        } else if (c == '(') {
            out.deepest = std::max(out.deepest, ++parens);
        } else if (c == ')') {
            // Going below zero marks the text for good, because the final count alone would accept
            // ")(", which ends at zero.
            if (--parens < 0)
                out.balanced = false;
        } else if (c == '{') {
            ++braces;
        } else if (c == '}') {
            if (--braces < 0)
                out.balanced = false;
        }
        previous = c;
        // A separator inside parentheses or braces belongs to the item: "a,b(c,d)" splits into "a"
        // and "b(c,d)".
        if (c == separator && parens == 0 && braces == 0) {
            out.items.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last item is added even when empty, so an empty text yields one empty item and "a,"
    // yields "a" and "". Callers that accept an empty list have to deal with that themselves.
    out.items.push_back(current);
    // A quote still open at the end counts as unbalanced, just like a parenthesis or brace without
    // its partner.
    if (quoted || parens != 0 || braces != 0)
        out.balanced = false;
    return out;
}

} // namespace

// nullopt stands for unbalanced text only; a text without the separator comes back as a single
// item.
std::optional<std::vector<std::string>> splitTopLevel(const std::string& text, char separator) {
    auto s = scan(text, separator);
    if (!s.balanced)
        return std::nullopt;
    return std::move(s.items);
}

// The separator does not matter here because the items are dropped. Unbalanced text gives -1,
// which is below any limit, so a caller that only compares with a maximum has to detect the
// imbalance in another way.
int nestingOf(const std::string& text) {
    auto s = scan(text, '\0');
    return s.balanced ? s.deepest : -1;
}

namespace {
// Nesting deeper than this is never meaningful; refusing it keeps the
// recursive parsers' stack use bounded.
constexpr int kMaxNesting = 8;
} // namespace

// Parses one level of the list and calls itself for what stands between the parentheses of an
// embedding. The outermost call already measures the whole text, so the depth of the recursion is
// limited before it starts.
std::variant<std::vector<SelectItem>, ApiError> parseSelect(const std::string& rawText) {
    // Unbalanced text gives -1 and passes this test; the split further down reports it.
    if (nestingOf(rawText) > kMaxNesting)
        return badQueryParam("\"failed to parse select parameter\"", "nested too deeply");
    std::string text;
    // Whitespace outside quotes carries no meaning in a select list.
    bool quoted = false;
    for (char c : rawText) {
        if (c == '"')
            quoted = !quoted;
        if (quoted || !std::isspace(static_cast<unsigned char>(c)))
            text.push_back(c);
    }
    std::vector<SelectItem> items;
    // Needed before the split, which would return one empty item and turn an empty list into an
    // error.
    if (text.empty())
        return items;
    auto parts = splitTopLevel(text, ',');
    if (!parts)
        return unbalanced("select parameter", text);
    for (const auto& part : *parts) {
        if (part.empty())
            return badQueryParam("\"failed to parse select parameter (" + text + ")\"", "empty select item");
        SelectItem item;
        std::string rest = part;
        auto bad = [&](const std::string& why) {
            return badQueryParam("\"failed to parse select parameter (" + text + ")\"", why);
        };
        // The spread mark is cut off first, so that the alias and name are read from the text
        // behind it.
        if (rest.rfind("...", 0) == 0) {
            item.spread = true;
            rest.erase(0, 3);
        }
        auto paren = rest.find('(');
        // Only a colon ahead of the first parenthesis can end an alias. In artists(n:name) it
        // belongs to the inner list and is handled by the recursive call.
        auto colon = rest.find(':');
        // alias:name, but not the '::' of a cast
        if (colon != std::string::npos && (paren == std::string::npos || colon < paren) &&
            rest.compare(colon, 2, "::") != 0) {
            item.alias = unquote(rest.substr(0, colon));
            rest.erase(0, colon + 1);
            // Removing the alias shifted the text, so the earlier position no longer points at the
            // parenthesis.
            paren = rest.find('(');
        }
        // An aggregate: count(), or column.function() with an optional cast of the result.
        std::string callee = paren == std::string::npos ? "" : rest.substr(0, paren);
        // For amount::int.sum()::text the callee is "amount::int.sum". The last dot gives the
        // aggregate "sum", the text after "()" gives the result cast "text", and "amount::int"
        // goes on to the column branch, which reads "int" as the cast of the column.
        auto dot = callee.rfind('.');
        bool aggregateCall = dot != std::string::npos && dot > 0 && kAggregates.count(callee.substr(dot + 1));
        bool aggregate = paren != std::string::npos && rest.compare(paren, 2, "()") == 0 &&
                         (callee == "count" || aggregateCall);
        // A known function after a dot must be followed directly by "()", so amount.sum(x) is an
        // error and not an embedding. Without a dot, count(name) is still read as an embedding
        // called count.
        if (aggregateCall && !aggregate)
            return bad(callee + " takes no arguments");
        if (aggregate) {
            if (item.spread)
                return bad("an aggregate cannot be spread");
            std::string after = rest.substr(paren + 2);
            if (!after.empty()) {
                if (after.compare(0, 2, "::") != 0 || !kCasts.count(after.substr(2)))
                    return bad("unexpected text after " + callee + "()");
                item.resultCast = after.substr(2);
            }
            item.aggregate = dot == std::string::npos ? callee : callee.substr(dot + 1);
            rest = dot == std::string::npos ? "" : callee.substr(0, dot);
            // What remains is a plain column, so the embedding branch below must not be taken.
            paren = std::string::npos;
            // A bare count() has no column. It is stored here because the name check at the end of
            // the loop would refuse its empty name.
            if (rest.empty()) {
                items.push_back(std::move(item)); // count(): every row
                continue;
            }
        }
        if (paren != std::string::npos) {
            // The text up to the last parenthesis is the child list, so nothing may follow it:
            // artists(name)::text is refused.
            if (rest.back() != ')')
                return bad("unexpected text after ')'");
            item.kind = SelectItem::Kind::Embed;
            std::string head = rest.substr(0, paren);
            auto bang = head.find('!');
            item.name = head.substr(0, bang);
            // Reads the marks after the name: artists!fk_main!inner(name) gives the name
            // "artists", the hint "fk_main" and inner set. "left" is accepted and changes nothing;
            // of several hints the last one holds.
            while (bang != std::string::npos) {
                auto next = head.find('!', bang + 1);
                std::string h =
                    head.substr(bang + 1, next == std::string::npos ? std::string::npos : next - bang - 1);
                if (h == "inner")
                    item.inner = true;
                else if (h != "left")
                    item.hint = h;
                bang = next;
            }
            // The length leaves out both parentheses: "a(b,c)" has 6 characters with the
            // parenthesis at 1, so 3 characters, "b,c", are parsed.
            auto children = parseSelect(rest.substr(paren + 1, rest.size() - paren - 2));
            if (auto* e = std::get_if<ApiError>(&children))
                return *e;
            // An empty list, `devices()`, embeds only to filter: it answers no key.
            item.children = std::get<std::vector<SelectItem>>(children);
        } else if (item.spread) {
            return bad("only an embedded resource can be spread");
        } else if (rest == "*" && !aggregate) {
            item.kind = SelectItem::Kind::Star;
            item.name.assign(1, '*');
        } else {
            // The cast comes off before the path is read; otherwise the last key of data->>n::int
            // would be "n::int" instead of "n".
            auto cast = rest.find("::");
            if (cast != std::string::npos) {
                item.cast = rest.substr(cast + 2);
                rest.resize(cast);
                if (!kCasts.count(item.cast))
                    return bad("unsupported cast " + item.cast);
            }
            auto column = parseColumnPath(rest);
            if (auto* e = std::get_if<ApiError>(&column))
                return *e;
            item.name = unquote(std::get<0>(std::get<std::pair<std::string, JsonPath>>(column)));
            item.path = std::get<1>(std::get<std::pair<std::string, JsonPath>>(column));
            // A JSON path answers under its last key unless aliased.
            if (!item.path.empty() && item.alias.empty() && !aggregate)
                item.alias = item.path.back().key;
        }
        if (item.kind != SelectItem::Kind::Star && !validName(item.name))
            return badQueryParam("\"failed to parse select parameter (" + text + ")\"", "invalid name");
        items.push_back(std::move(item));
    }
    return items;
}

// Reads an expression from left to right: an optional "not.", the operator up to the next dot, and
// the rest as its value. not.in.(1,2) becomes a negated "in" with the list 1 and 2; in eq.1.5 the
// second dot stays in the value.
std::variant<Filter, ApiError> parseFilter(const std::string& column, const std::string& expression) {
    Filter f;
    f.column = column;
    std::string rest = expression;
    // Only one "not." is taken off; in not.not.eq.1 the second is read as an operator and refused
    // as unknown.
    if (rest.rfind("not.", 0) == 0) {
        f.negated = true;
        rest.erase(0, 4);
    }
    auto dot = rest.find('.');
    if (dot == std::string::npos)
        return badQueryParam("\"failed to parse filter (" + expression + ")\" (line 1, column 1)",
                             "unexpected end of input expecting operator");
    f.op = rest.substr(0, dot);
    std::string value = rest.substr(dot + 1);
    // fts(english): a full-text operator with its text search configuration.
    if (auto open = f.op.find('('); open != std::string::npos && f.op.back() == ')') {
        // For "fts(english)" the size is 12 and the parenthesis is at 3, so 12 - 3 - 2 = 7
        // characters are the argument.
        f.argument = f.op.substr(open + 1, f.op.size() - open - 2);
        f.op.resize(open);
        // Has to be worked out before a quantifier clears the argument; an empty argument is not
        // plain, and eq(any) would then fail the check below.
        bool plain =
            !f.argument.empty() && std::all_of(f.argument.begin(), f.argument.end(),
                                               [](unsigned char c) { return std::isalnum(c) || c == '_'; });
        // eq(any).{a,b}, like(all).{a*,*b}: one comparison against each item of a list.
        if ((f.argument == "any" || f.argument == "all") && kQuantifiable.count(f.op)) {
            // Only the shape of the list is checked here. The value is stored whole, braces
            // included, further down.
            if (value.size() < 2 || value.front() != '{' || value.back() != '}' ||
                !splitTopLevel(value.substr(1, value.size() - 2), ','))
                return badQueryParam("\"failed to parse filter (" + expression + ")\"",
                                     f.op + "(" + f.argument + ") needs a list in braces, as {a,b}");
            f.quantifier = f.argument;
            f.argument.clear();
        } else if (!kTextSearch.count(f.op))
            return errors::notSupported(
                "The operator modifier in '" + rest.substr(0, dot) + "'",
                "Only the full-text operators fts, plfts, phfts and wfts take an argument "
                "(the text search configuration), and eq, gt, gte, lt, lte, like, ilike, match and imatch "
                "the quantifiers (any) and (all).");
        if (!plain)
            return badQueryParam("\"failed to parse filter (" + expression + ")\"",
                                 "invalid text search configuration");
    }
    if (!kOperators.count(f.op))
        return badQueryParam("\"failed to parse filter (" + expression + ")\" (line 1, column 1)",
                             "unknown operator " + f.op);
    if (f.op == "in") {
        if (value.size() < 2 || value.front() != '(' || value.back() != ')')
            return badQueryParam("\"failed to parse filter (" + expression + ")\" (line 1, column 4)",
                                 "in. needs a list in parentheses");
        std::string inner = value.substr(1, value.size() - 2);
        auto items = splitTopLevel(inner, ',');
        if (!items)
            return unbalanced("filter", expression);
        // in.() means an empty list. Without this test the single empty item from the split would
        // become an empty string to compare with.
        if (!inner.empty())
            for (const auto& item : *items) {
                // Each item loses its own quotes, so in.("a,b",c) holds the two values a,b and c.
                auto text = valueText(item);
                if (!text)
                    return unbalanced("filter", expression);
                f.list.push_back(*text);
            }
    } else if (f.op == "is") {
        static const std::set<std::string> allowed = {"null", "not_null", "true", "false", "unknown"};
        std::string lower = value;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (!allowed.count(lower))
            return badQueryParam("\"failed to parse filter (" + expression + ")\" (line 1, column 4)",
                                 "is. accepts null, not_null, true, false or unknown");
        // The lower-case form is stored, so later code meets a single spelling: is.NULL and
        // is.null give the same filter.
        f.value = lower;
    } else {
        // The value is kept exactly as written, with its quotes. parseLogic removes them for the
        // conditions of a logic tree; a filter that is a parameter of its own keeps them.
        f.value = value;
    }
    auto columnPath = parseColumnPath(column);
    if (auto* e = std::get_if<ApiError>(&columnPath))
        return *e;
    f.column = std::get<0>(std::get<std::pair<std::string, JsonPath>>(columnPath));
    f.path = std::get<1>(std::get<std::pair<std::string, JsonPath>>(columnPath));
    if (!validName(f.column))
        return badQueryParam("\"failed to parse filter (" + expression + ")\"", "invalid column name");
    return f;
}

// Takes the text with its outer parentheses and builds one group, calling itself for each and(...)
// or or(...) among the items. Any op other than "or" makes an And group, so callers pass only
// these two.
std::variant<Condition, ApiError> parseLogic(const std::string& op, bool negated, const std::string& text) {
    // The group's own parentheses count, and so do those of an in list: (a.eq.1,b.in.(2,3)) has a
    // nesting of 2.
    int nesting = nestingOf(text);
    if (nesting < 0)
        return unbalanced("logic tree", text);
    if (nesting > kMaxNesting)
        return badQueryParam("\"failed to parse logic tree\"", "nested too deeply");
    Condition group;
    group.kind = op == "or" ? Condition::Kind::Or : Condition::Kind::And;
    group.negated = negated;
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        return badQueryParam("\"failed to parse logic tree (" + text + ")\" (line 1, column 1)",
                             "expecting \"(\"");
    std::string inner = text.substr(1, text.size() - 2);
    auto items = splitTopLevel(inner, ',');
    if (!items)
        return unbalanced("logic tree", text);
    for (const auto& item : *items) {
        std::string rest = item;
        bool neg = false;
        // "not." is removed only in front of a group. On a single condition the negation follows
        // the column, as in name.not.eq.x, so not.eq.1 is a filter on a column called not.
        if (rest.rfind("not.", 0) == 0 && (rest.rfind("not.and(", 0) == 0 || rest.rfind("not.or(", 0) == 0)) {
            neg = true;
            rest.erase(0, 4);
        }
        // The parenthesis is part of the test, so a column whose name merely begins with "or", as
        // in order_no.eq.1, is still read as a condition.
        if (rest.rfind("and(", 0) == 0 || rest.rfind("or(", 0) == 0) {
            auto p = rest.find('(');
            auto child = parseLogic(rest.substr(0, p), neg, rest.substr(p));
            if (auto* e = std::get_if<ApiError>(&child))
                return *e;
            group.children.push_back(std::get<Condition>(std::move(child)));
            continue;
        }
        auto dot = rest.find('.');
        if (dot == std::string::npos)
            return badQueryParam("\"failed to parse logic tree (" + text + ")\" (line 1, column 1)",
                                 "expecting column.operator.value");
        std::string expression = rest.substr(dot + 1);
        // Inside a logic tree a value may be quoted to hold reserved characters.
        auto f = parseFilter(rest.substr(0, dot), expression);
        if (auto* e = std::get_if<ApiError>(&f))
            return *e;
        Condition leaf;
        leaf.filter = std::get<Filter>(std::move(f));
        // parseFilter has already removed the quotes from the items of an in list, and such a
        // filter keeps nothing in value. A quantified list starts with a brace and passes through
        // valueText unchanged.
        if (leaf.filter.op != "in") {
            auto value = valueText(leaf.filter.value);
            if (!value)
                return unbalanced("logic tree", text);
            leaf.filter.value = *value;
        }
        group.children.push_back(std::move(leaf));
    }
    if (group.children.empty())
        return badQueryParam("\"failed to parse logic tree (" + text + ")\"", "empty logic tree");
    return group;
}

// Terms keep the order in which they are written. Unlike parseSelect it skips empty items, so an
// empty parameter gives no terms and a trailing comma does no harm.
std::variant<std::vector<OrderTerm>, ApiError> parseOrder(const std::string& text) {
    std::vector<OrderTerm> out;
    auto parts = splitTopLevel(text, ',');
    if (!parts)
        return unbalanced("order", text);
    for (const auto& part : *parts) {
        if (part.empty())
            continue;
        std::vector<std::string> pieces;
        std::size_t start = 0;
        // Cuts at each dot: created.desc.nullslast gives the column first and then its two
        // modifiers.
        while (true) {
            auto dot = part.find('.', start);
            pieces.push_back(part.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        OrderTerm term;
        // `people(name)`: a column of a to-one embedding.
        std::string own = pieces[0];
        auto open = own.find('(');
        // In "people(name)" the parenthesis is at 6 of 12 characters, so the relation is "people"
        // and the 4 characters inside are the column. A parenthesis in first place names no
        // relation; the text is left as it is and the name check refuses it.
        if (open != std::string::npos && open > 0 && own.back() == ')') {
            term.relation = own.substr(0, open);
            own = own.substr(open + 1, own.size() - open - 2);
        }
        auto columnPath = parseColumnPath(own);
        if (auto* e = std::get_if<ApiError>(&columnPath))
            return *e;
        term.column = std::get<0>(std::get<std::pair<std::string, JsonPath>>(columnPath));
        term.path = std::get<1>(std::get<std::pair<std::string, JsonPath>>(columnPath));
        if (!validName(term.column))
            return badQueryParam("\"failed to parse order (" + text + ")\" (line 1, column 1)",
                                 "invalid column name");
        // Modifiers may come in any order, and a later one overrides an earlier one of its kind:
        // a.asc.desc sorts descending.
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            const auto& p = pieces[i];
            if (p == "asc")
                term.descending = false;
            else if (p == "desc")
                term.descending = true;
            else if (p == "nullsfirst")
                term.nullsFirst = true;
            else if (p == "nullslast")
                term.nullsFirst = false;
            else
                return badQueryParam("\"failed to parse order (" + text + ")\" (line 1, column 1)",
                                     "unexpected \"" + p + "\"");
        }
        out.push_back(term);
    }
    return out;
}

namespace {

// Serves limit and offset, at the top level and in embeddings; the key is used only in the
// message. nullopt means success, and out is written only then.
std::optional<ApiError> parseLimit(const std::string& key, const std::string& value,
                                   std::optional<long long>& out) {
    auto n = nonNegativeInteger(value);
    if (!n)
        return badQueryParam("\"failed to parse " + key + " parameter (" + value + ")\"",
                             "expecting a non-negative integer");
    out = *n;
    return std::nullopt;
}

// "not.or" and "not.and" contain a dot but name no embedding, so callers need this test before
// they read a dotted key as a path.
bool isLogic(const std::string& key) {
    return key == "or" || key == "and" || key == "not.or" || key == "not.and";
}

// The negation moves from the key to the group: "not.or" is parsed as "or" with negated set.
std::optional<ApiError> addLogic(std::vector<Condition>& where, const std::string& key,
                                 const std::string& value) {
    bool negated = key.rfind("not.", 0) == 0;
    auto c = parseLogic(negated ? key.substr(4) : key, negated, value);
    if (auto* e = std::get_if<ApiError>(&c))
        return *e;
    where.push_back(std::get<Condition>(std::move(c)));
    return std::nullopt;
}

// Appends rather than replaces, so a column given twice, as in age=gte.18 and age=lt.65, leaves
// two conditions.
std::optional<ApiError> addLeaf(std::vector<Condition>& where, const std::string& column,
                                const std::string& value) {
    auto f = parseFilter(column, value);
    if (auto* e = std::get_if<ApiError>(&f))
        return *e;
    Condition leaf;
    leaf.filter = std::get<Filter>(std::move(f));
    where.push_back(std::move(leaf));
    return std::nullopt;
}

// "tours.artists.name" as the embedding path "tours.artists" and the key "name";
// "tours.not.or" keeps "not.or" whole. The key may carry a JSON path.
std::pair<std::string, std::string> splitEmbeddedKey(const std::string& key) {
    // Only the part before the arrow is searched for dots, because a JSON key may hold some:
    // "tours.data->a.b" gives "tours" and "data->a.b". The head must contain a dot; without one,
    // path and key would both receive the whole head.
    auto arrow = key.find("->");
    std::string head = key.substr(0, arrow);
    std::string tail = arrow == std::string::npos ? "" : key.substr(arrow);
    // Cutting "tours.not.or" at its last dot would give the path "tours.not" and the key "or",
    // losing the negation. The size test makes sure that a path remains in front of the suffix.
    for (const char* logic : {".not.or", ".not.and"}) {
        std::string suffix = logic;
        if (tail.empty() && head.size() > suffix.size() &&
            head.compare(head.size() - suffix.size(), suffix.size(), suffix) == 0)
            return {head.substr(0, head.size() - suffix.size()), suffix.substr(1)};
    }
    auto dot = head.rfind('.');
    return {head.substr(0, dot), head.substr(dot + 1) + tail};
}

} // namespace

// Files one parameter under the request itself or under an embedding: tours.artists.name goes to
// the entry "tours.artists" as a filter on name. Conditions are added to those already there,
// while order, limit and offset replace the earlier value.
std::optional<ApiError> addFilterParam(QueryParams& q, const std::string& key, const std::string& value) {
    auto arrow = key.find("->");
    if (key.substr(0, arrow).find('.') == std::string::npos || isLogic(key))
        return isLogic(key) ? addLogic(q.where, key, value) : addLeaf(q.where, key, value);
    auto [path, leaf] = splitEmbeddedKey(key);
    if (path.empty() || leaf.empty() || path.front() == '.' || path.back() == '.')
        return badQueryParam("\"failed to parse filter (" + key + ")\"", "empty embedding name");
    // Creates the entry on first use, and later keys with the same path share it. It exists before
    // the value is parsed, so after an error q can hold an empty entry.
    auto& embed = q.embedded[path];
    if (leaf == "order") {
        auto o = parseOrder(value);
        if (auto* e = std::get_if<ApiError>(&o))
            return *e;
        embed.order = std::get<std::vector<OrderTerm>>(std::move(o));
        return std::nullopt;
    }
    if (leaf == "limit")
        return parseLimit(key, value, embed.limit);
    if (leaf == "offset")
        return parseLimit(key, value, embed.offset);
    if (isLogic(leaf))
        return addLogic(embed.where, leaf, value);
    return addLeaf(embed.where, leaf, value);
}

// Tells the keys that hold a single setting from filters, which may be repeated. "tours.limit" is
// one of them; "tours.name" is not.
bool takesOneValue(const std::string& key) {
    static const std::set<std::string> kTopLevel{"select", "order",   "limit",
                                                 "offset", "columns", "on_conflict"};
    if (kTopLevel.count(key))
        return true;
    // A key with a JSON arrow is a filter, and one without a dot names no embedding. The second
    // test also provides the dot that splitEmbeddedKey relies on.
    if (key.find("->") != std::string::npos || key.find('.') == std::string::npos)
        return false;
    const auto leaf = splitEmbeddedKey(key).second;
    return leaf == "order" || leaf == "limit" || leaf == "offset";
}

// Stops at the first error and then returns nothing of what was already parsed. With forProcedure
// set, keys that are neither reserved nor logic are kept as written in q.plain, in the order
// given, instead of being parsed as filters.
ParseOutcome parseQueryParams(const std::string& rawQuery, bool forProcedure) {
    QueryParams q;
    std::set<std::string> given;
    for (auto& [key, value] : http::parseQuery(rawQuery)) {
        // A parameter taking one value, given twice: which would hold is not clear.
        if (takesOneValue(key) && !given.insert(key).second)
            return errors::givenTwice("The query parameter " + key);
        // The reserved names are tested before anything else, so a top-level key such as "order"
        // or "limit" is never taken as a filter, nor as an argument of a procedure.
        if (key == "select") {
            auto s = parseSelect(value);
            if (auto* e = std::get_if<ApiError>(&s))
                return *e;
            q.select = std::get<std::vector<SelectItem>>(std::move(s));
        } else if (key == "order") {
            auto o = parseOrder(value);
            if (auto* e = std::get_if<ApiError>(&o))
                return *e;
            q.order = std::get<std::vector<OrderTerm>>(std::move(o));
        } else if (key == "limit" || key == "offset") {
            if (auto e = parseLimit(key, value, key == "limit" ? q.limit : q.offset))
                return *e;
        } else if (key == "columns" || key == "on_conflict") {
            // Column lists: spaces around a name carry no meaning, as in a select list.
            auto names = splitTopLevel(value, ',');
            if (!names)
                return unbalanced(key + " parameter", value);
            std::vector<std::string> cols;
            for (const auto& item : *names) {
                // Spaces are trimmed before the quotes come off, so those inside a quoted name
                // survive. An empty parameter gives one empty item, which validName refuses.
                auto c = valueText(trimSpaces(item));
                if (!c || !validName(*c))
                    return badQueryParam("\"failed to parse " + key + " parameter (" + value + ")\"",
                                         "invalid column name");
                cols.push_back(*c);
            }
            if (key == "columns")
                q.columns = cols;
            else
                q.onConflict = cols;
        } else if (forProcedure && !isLogic(key)) {
            // A procedure's argument or a filter on its rows: decided against its parameters later.
            q.plain.emplace_back(key, value);
        } else if (auto e = addFilterParam(q, key, value)) {
            return *e;
        }
    }
    return q;
}

} // namespace tv::rest
