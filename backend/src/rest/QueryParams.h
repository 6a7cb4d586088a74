#pragma once
// The REST query string as plain values: what to select, which rows, in which
// order, how many. Parsed without any knowledge of the schema so it can be
// tested alone; names are checked later against the schema cache.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "errors/Catalogue.h"

namespace tv::rest {

struct SelectItem {
    enum class Kind { Star, Column, Embed };
    Kind kind = Kind::Column;
    std::string name;                 // column or embedded table
    std::string alias;                // empty: the name
    std::string cast;                 // column cast from an allow-list, or empty
    std::string hint;                 // embed: foreign key or column after '!'
    bool inner = false;               // embed: !inner
    std::vector<SelectItem> children; // embed: its select list
};

struct Filter {
    std::string column;
    bool negated = false;
    std::string op;                // eq neq gt gte lt lte like ilike is in
    std::string value;             // for every operator but in
    std::vector<std::string> list; // for in
};

struct Condition {
    enum class Kind { Leaf, And, Or };
    Kind kind = Kind::Leaf;
    bool negated = false;            // for And/Or groups
    Filter filter;                   // Leaf
    std::vector<Condition> children; // And/Or
};

struct OrderTerm {
    std::string column;
    bool descending = false;
    std::optional<bool> nullsFirst;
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
};

using ParseOutcome = std::variant<QueryParams, errors::ApiError>;

// rawQuery is the undecoded text after '?'. For a procedure call, keys that
// are not reserved become arguments instead of filters.
ParseOutcome parseQueryParams(const std::string& rawQuery, bool forProcedure);

// Pieces, exposed for tests.
std::variant<std::vector<SelectItem>, errors::ApiError> parseSelect(const std::string& text);
std::variant<Filter, errors::ApiError> parseFilter(const std::string& column, const std::string& expression);
std::variant<Condition, errors::ApiError> parseLogic(const std::string& op, bool negated,
                                                     const std::string& text);
std::variant<std::vector<OrderTerm>, errors::ApiError> parseOrder(const std::string& text);
std::vector<std::string> splitTopLevel(const std::string& text, char separator);

} // namespace tv::rest
