#pragma once
// The REST query string as plain values: what to select, which rows, in which
// order, how many. Parsed without any knowledge of the schema so it can be
// tested alone; names are checked later against the schema cache.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "errors/Catalogue.h"

namespace tv::rest {

// One step of a JSON path after a column: `->key` (JSON) or `->>key` (text).
// A key of digits indexes an array.
struct JsonStep {
    std::string key;
    bool asText = false;
};
using JsonPath = std::vector<JsonStep>;

// One item of a select list. An aggregate (`count()`, `amount.sum()`) is a
// column item with `aggregate` set; `count()` has no column. An item's cast
// applies to the column, an aggregate's `resultCast` to its result.
struct SelectItem {
    enum class Kind { Star, Column, Embed };
    Kind kind = Kind::Column;
    std::string name;                 // column or embedded table (empty for count())
    std::string alias;                // empty: the name (an aggregate: its function's name)
    std::string cast;                 // column cast from an allow-list, or empty
    std::string hint;                 // embed: foreign key or column after '!'
    bool inner = false;               // embed: !inner
    bool spread = false;              // embed: `...name(...)`, its columns lifted into the parent
    std::vector<SelectItem> children; // embed: its select list (empty: it only filters)
    JsonPath path;                    // column: JSON path after the name
    std::string aggregate;            // count, sum, avg, min or max; empty: a plain column
    std::string resultCast;           // aggregate: cast of its result, or empty
};

struct Filter {
    std::string column;
    bool negated = false;
    std::string op;                // one of filterOperators()
    std::string value;             // for every operator but in
    std::vector<std::string> list; // for in
    JsonPath path;                 // JSON path after the column
    std::string argument;          // full-text operators: the text search configuration, or empty
    std::string quantifier;        // "any" or "all": the value is a list `{a,b}`, matched by any or all
};

struct Condition {
    enum class Kind { Leaf, And, Or };
    Kind kind = Kind::Leaf;
    bool negated = false;            // for And/Or groups
    Filter filter;                   // Leaf
    std::vector<Condition> children; // And/Or
};

struct OrderTerm {
    std::string
        relation; // a to-one embedding whose column orders (`people(name)`), with any `!hint`; empty: own
    std::string column;
    bool descending = false;
    std::optional<bool> nullsFirst;
    JsonPath path;
};

// Filters, order and paging of one embedded resource (`tours.name=eq.x`,
// `tours.order=name`, `tours.limit=2`), keyed by the embedding's path of
// names or aliases joined with '.'.
struct EmbedParams {
    std::vector<Condition> where;
    std::vector<OrderTerm> order;
    std::optional<long long> limit;
    std::optional<long long> offset;
};

struct QueryParams {
    std::vector<SelectItem> select; // empty: "*"
    std::vector<Condition> where;   // joined with AND
    std::vector<OrderTerm> order;
    std::optional<long long> limit;
    std::optional<long long> offset;
    std::optional<std::vector<std::string>> columns;
    std::vector<std::string> onConflict;
    std::vector<std::pair<std::string, std::string>> plain; // other key=value pairs (procedure arguments)
    std::map<std::string, EmbedParams> embedded;
};

using ParseOutcome = std::variant<QueryParams, errors::ApiError>;

// rawQuery is the undecoded text after '?'. For a procedure call, keys that
// are not reserved become arguments instead of filters.
ParseOutcome parseQueryParams(const std::string& rawQuery, bool forProcedure);

// Adds one filter or embedded modifier given as key=value (a procedure's
// query keys that are not its arguments go through here).
std::optional<errors::ApiError> addFilterParam(QueryParams& params, const std::string& key,
                                               const std::string& value);

// Whether a query key takes one value (select, order, limit, offset, columns,
// on_conflict, an embedding's order, limit or offset): given twice, it is refused.
bool takesOneValue(const std::string& key);

// Pieces, exposed for tests.
std::variant<std::vector<SelectItem>, errors::ApiError> parseSelect(const std::string& text);
std::variant<Filter, errors::ApiError> parseFilter(const std::string& column, const std::string& expression);
std::variant<Condition, errors::ApiError> parseLogic(const std::string& op, bool negated,
                                                     const std::string& text);
std::variant<std::vector<OrderTerm>, errors::ApiError> parseOrder(const std::string& text);
// Splits at separators outside parentheses, braces and double quotes (a quote
// opens only where a value starts: at an item's start or after '.', '(', ','
// or '{'; a backslash escapes the next character). nullopt when a
// parenthesis, brace or quote is left unbalanced.
std::optional<std::vector<std::string>> splitTopLevel(const std::string& text, char separator);
// How deeply the parentheses of a text nest, quoted text not counted; -1 when
// they do not balance.
int nestingOf(const std::string& text);

} // namespace tv::rest
