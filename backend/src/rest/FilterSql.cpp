/*
 * Builds the WHERE conditions and ORDER BY text for one table from parsed request parameters. Both
 * entry points resolve names through columnSql, which looks the column up in the schema cache, so
 * an unknown name ends in an error before it reaches the SQL. Operators are translated through
 * fixed tables and values go through the caller's SqlBuilder, which is shared by the whole
 * statement. Errors travel up as the ApiError side of each variant, and the first one stops the
 * work.
 */
#include "rest/FilterSql.h"

#include <algorithm>
#include <map>

#include "db/SqlFragment.h"
#include "rest/QueryBuilder.h"
#include "rest/Relationships.h"

namespace tv::rest {

using db::quoteIdent;
using errors::ApiError;

ApiError undefinedColumn(const std::string& table, const std::string& column) {
    return errors::restError(400, "42703", "column " + table + "." + column + " does not exist");
}

// Gives the SQL expression for a column, extended by one JSON operator per path step. For a jsonb
// column data and the path items, 0, name (the last as text), with p1 to p3 standing for the bound
// keys, the result is (((a."data"->p1::text)->p2::int)->>p3::text).
std::variant<ColumnSql, ApiError> columnSql(const db::Table& table, const std::string& column,
                                            const JsonPath& path, const std::string& alias, SqlBuilder& sql) {
    const auto* c = table.column(column);
    if (!c)
        return undefinedColumn(table.name, column);
    ColumnSql out{alias + "." + quoteIdent(c->name), c->type, c->isArray};
    if (path.empty())
        return out;
    if (c->type != "json" && c->type != "jsonb")
        return errors::restError(400, "42883", "operator does not exist: " + c->type + " -> unknown", nullptr,
                                 "JSON paths apply to json and jsonb columns only.");
    for (const auto& step : path) {
        // A step is an array index when it is all digits, or a minus followed by digits: "12" and
        // "-1" are indexes, "-" and "1a" are object keys. The unsigned char parameter matters
        // because isdigit is undefined for negative values.
        bool index = std::all_of(step.key.begin(), step.key.end(),
                                 [](unsigned char ch) { return std::isdigit(ch); }) ||
                     (step.key.size() > 1 && step.key[0] == '-' &&
                      std::all_of(step.key.begin() + 1, step.key.end(),
                                  [](unsigned char ch) { return std::isdigit(ch); }));
        // The cast picks between the two Postgres forms of the operator: int takes an array
        // element, text an object field. The parentheses make the result the left operand of the
        // next step.
        out.sql = "(" + out.sql + (step.asText ? "->>" : "->") + sql.bind(step.key) +
                  (index ? "::int" : "::text") + ")";
    }
    // The last step decides the type: ->> yields text, -> stays json or jsonb like the column.
    out.type = path.back().asText ? "text" : c->type;
    out.isArray = false;
    return out;
}

namespace {

const std::map<std::string, std::string> kComparisons = {{"eq", "="},   {"neq", "<>"}, {"gt", ">"},
                                                         {"gte", ">="}, {"lt", "<"},   {"lte", "<="}};
// Operators whose value has the column's own type: containment, overlap and ranges.
const std::map<std::string, std::string> kTyped = {{"cs", "@>"},  {"cd", "<@"},  {"ov", "&&"},
                                                   {"sl", "<<"},  {"sr", ">>"},  {"nxr", "&<"},
                                                   {"nxl", "&>"}, {"adj", "-|-"}};
// Each operator maps to the Postgres function that builds its tsquery.
const std::map<std::string, std::string> kTextSearch = {{"fts", "to_tsquery"},
                                                        {"plfts", "plainto_tsquery"},
                                                        {"phfts", "phraseto_tsquery"},
                                                        {"wfts", "websearch_to_tsquery"}};

// Translates one comparison. The operator is looked for in each group in turn and one found in
// none is refused, so its name never enters the SQL. A price filter gte 10 becomes a."price" >=
// p1, where p1 is the bound value.
std::variant<std::string, ApiError> filterSql(const db::Table& table, const Filter& f,
                                              const std::string& alias, SqlBuilder& sql) {
    auto column = columnSql(table, f.column, f.path, alias, sql);
    if (auto* e = std::get_if<ApiError>(&column))
        return *e;
    const auto& c = std::get<ColumnSql>(column);
    const std::string& ref = c.sql;
    std::string expr;
    // Must come first: the branches below accept the same operators but would ignore the
    // quantifier.
    if (!f.quantifier.empty()) {
        // The value is an array literal `{a,b}`; each item is compared in turn.
        if (c.isArray)
            return errors::badQueryParam("\"failed to parse filter\"",
                                         f.op + "(" + f.quantifier + ") does not apply to array columns");
        std::string quantifier = f.quantifier == "any" ? "ANY" : "ALL";
        if (auto it = kComparisons.find(f.op); it != kComparisons.end()) {
            // eq(any) with {1,2} on an integer column gives = ANY(p1::integer[]), the whole list
            // being one bound value.
            expr =
                ref + " " + it->second + " " + quantifier + "(" + sql.bind(f.value) + "::" + c.type + "[])";
        } else {
            std::string list = f.value;
            // Only the LIKE family uses * as its wildcard; in a regular expression * is an
            // operator and must stay.
            if (f.op == "like" || f.op == "ilike")
                std::replace(list.begin(), list.end(), '*', '%');
            static const std::map<std::string, std::string> kText = {
                {"like", "LIKE"}, {"ilike", "ILIKE"}, {"match", "~"}, {"imatch", "~*"}};
            // at() throws for an operator outside the table, so a new quantified operator needs an
            // entry in kText or kComparisons.
            expr = ref + "::text " + kText.at(f.op) + " " + quantifier + "(" + sql.bind(list) + "::text[])";
        }
    } else if (auto it = kComparisons.find(f.op); it != kComparisons.end()) {
        expr = ref + " " + it->second + " " + sql.bind(f.value);
    } else if (f.op == "like" || f.op == "ilike") {
        std::string pattern = f.value;
        // "ab*" is bound as "ab%". The change is made on a copy, leaving the filter as it was
        // parsed.
        std::replace(pattern.begin(), pattern.end(), '*', '%');
        expr = ref + "::text " + (f.op == "like" ? "LIKE " : "ILIKE ") + sql.bind(pattern);
    } else if (f.op == "match" || f.op == "imatch") {
        expr = ref + "::text " + (f.op == "match" ? "~ " : "~* ") + sql.bind(f.value);
    } else if (f.op == "is") {
        // IS takes a keyword, not a parameter, so the value selects one of five fixed texts;
        // whatever matches none of the first four becomes UNKNOWN.
        if (f.value == "null")
            expr = ref + " IS NULL";
        else if (f.value == "not_null")
            expr = ref + " IS NOT NULL";
        else
            expr = ref + " IS " + (f.value == "true" ? "TRUE" : f.value == "false" ? "FALSE" : "UNKNOWN");
    } else if (f.op == "isdistinct") {
        // Unlike <>, this treats null as an ordinary value, so rows where the column is null match
        // a non-null value.
        expr = ref + " IS DISTINCT FROM " + sql.bind(f.value);
    } else if (f.op == "in") {
        if (c.isArray)
            return errors::badQueryParam("\"failed to parse filter\"", "in. does not apply to array columns");
        // Comparing with one array keeps a single parameter however long the list is.
        expr = ref + " = ANY(" + sql.bind(arrayLiteral(f.list)) + "::" + c.type + "[])";
    } else if (auto typed = kTyped.find(f.op); typed != kTyped.end()) {
        std::string value = f.value;
        // ov.(a,b) on an array column: the list as an array literal.
        if (c.isArray && value.size() >= 2 && value.front() == '(' && value.back() == ')') {
            std::vector<std::string> items;
            auto listed = splitTopLevel(value.substr(1, value.size() - 2), ',');
            if (!listed)
                return errors::badQueryParam("\"failed to parse filter (" + f.op + "." + f.value + ")\"",
                                             "unbalanced parentheses, braces or quotes");
            // Outer quotes belong to the request's list syntax, not to the value, so "b" becomes b
            // before arrayLiteral receives it.
            for (const auto& item : *listed)
                items.push_back(item.size() >= 2 && item.front() == '"' && item.back() == '"'
                                    ? item.substr(1, item.size() - 2)
                                    : item);
            value = arrayLiteral(items);
        }
        expr = ref + " " + typed->second + " " + sql.bind(value) + "::" + c.type;
    } else if (auto search = kTextSearch.find(f.op); search != kTextSearch.end()) {
        // The configuration is bound once and its text used on both sides, so document and query
        // are split into words by the same rules. Without one, Postgres applies its default
        // configuration to both.
        std::string config = f.argument.empty() ? "" : sql.bind(f.argument) + "::regconfig, ";
        // A tsvector column is searched as it is; anything else is cast to text and converted
        // first.
        std::string document = c.type == "tsvector" ? ref : "to_tsvector(" + config + ref + "::text)";
        expr = document + " @@ " + search->second + "(" + config + sql.bind(f.value) + ")";
    } else {
        return errors::badQueryParam("\"failed to parse filter\"", "unknown operator " + f.op);
    }
    // The parentheses make NOT cover the whole comparison. A comparison that yields null stays
    // null under NOT, so such a row matches neither form.
    return f.negated ? "NOT (" + expr + ")" : expr;
}

// Walks the condition tree: a leaf becomes one comparison, a group joins its children with AND or
// OR inside parentheses. An Or of two leaves x and y gives (x OR y), or NOT (x OR y) when negated.
std::variant<std::string, ApiError> conditionSql(const db::Table& table, const Condition& cond,
                                                 const std::string& alias, SqlBuilder& sql) {
    if (cond.kind == Condition::Kind::Leaf)
        return filterSql(table, cond.filter, alias, sql);
    std::string out;
    for (const auto& child : cond.children) {
        auto part = conditionSql(table, child, alias, sql);
        if (auto* e = std::get_if<ApiError>(&part))
            return *e;
        // The opening parenthesis comes with the first child, so a group must have at least one.
        out += (out.empty() ? "(" : (cond.kind == Condition::Kind::Or ? " OR " : " AND ")) +
               std::get<std::string>(part);
    }
    out += ")";
    return cond.negated ? "NOT " + out : out;
}

} // namespace

std::variant<std::string, ApiError> conditionsSql(const db::Table& table, const std::vector<Condition>& where,
                                                  const std::string& alias, SqlBuilder& sql) {
    std::string out;
    for (const auto& c : where) {
        auto e = conditionSql(table, c, alias, sql);
        if (auto* err = std::get_if<ApiError>(&e))
            return *err;
        // Groups bring their own parentheses, so an OR inside one cannot spill into this AND. The
        // result itself has none: a caller that joins it with OR must wrap it.
        out += (out.empty() ? "" : " AND ") + std::get<std::string>(e);
    }
    return out;
}

namespace {

// `(SELECT column FROM target WHERE the key joins it to the row)` of a to-one embedding's column.
std::variant<std::string, ApiError> relatedColumnSql(const db::SchemaCache& schema, const db::Table& table,
                                                     const OrderTerm& term, const std::string& alias,
                                                     SqlBuilder& sql) {
    // Text after "!" says which relationship is meant: author!fk looks up author with the hint fk.
    // Without a "!" the whole text is the name and the hint is empty.
    auto bang = term.relation.find('!');
    auto found = findRelationship(schema, table, term.relation.substr(0, bang),
                                  bang == std::string::npos ? "" : term.relation.substr(bang + 1));
    if (auto* e = std::get_if<ApiError>(&found))
        return *e;
    const auto& r = std::get<Relationship>(found);
    // A subquery used as a value fails in Postgres once it returns two rows, so the relationship
    // must be to-one. Functions and junctions are refused too, as the join below compares nothing
    // but the two tables' own columns.
    if (!r.toOne || r.function || r.junction)
        return errors::notSupported("Ordering by a column of " + term.relation +
                                        ", which answers several rows,",
                                    "Order by a column of a to-one embedding, or order the embedding itself "
                                    "with " +
                                        term.relation + ".order=" + term.column + ".");
    // A fresh alias keeps the inner row apart from the outer one even when a table refers to
    // itself.
    std::string inner = sql.alias();
    auto column = columnSql(*r.target, term.column, term.path, inner, sql);
    if (auto* e = std::get_if<ApiError>(&column))
        return *e;
    std::string join;
    // Local and target columns pair up by position, so both lists must have the same length and
    // order. A two-column key gives two equalities joined with AND.
    for (std::size_t i = 0; i < r.localColumns.size(); ++i)
        join += std::string(i ? " AND " : "") + inner + "." + quoteIdent(r.targetColumns[i]) + " = " + alias +
                "." + quoteIdent(r.localColumns[i]);
    return "(SELECT " + std::get<ColumnSql>(column).sql + " FROM " + quoteIdent(r.target->schema) + "." +
           quoteIdent(r.target->name) + " AS " + inner + " WHERE " + join + ")";
}

} // namespace

std::variant<std::string, ApiError> orderSql(const db::SchemaCache& schema, const db::Table& table,
                                             const std::vector<OrderTerm>& order, const std::string& alias,
                                             SqlBuilder& sql) {
    std::string out;
    for (const auto& term : order) {
        std::string expression;
        if (term.relation.empty()) {
            auto column = columnSql(table, term.column, term.path, alias, sql);
            if (auto* e = std::get_if<ApiError>(&column))
                return *e;
            expression = std::get<ColumnSql>(column).sql;
        } else {
            auto related = relatedColumnSql(schema, table, term, alias, sql);
            if (auto* e = std::get_if<ApiError>(&related))
                return *e;
            expression = std::get<std::string>(related);
        }
        // The first term brings the keyword, later ones a comma, so an empty order list yields
        // empty text.
        out += (out.empty() ? " ORDER BY " : ", ") + expression + (term.descending ? " DESC" : " ASC");
        // When the request is silent, Postgres decides: nulls come last with ASC and first with
        // DESC.
        if (term.nullsFirst)
            out += *term.nullsFirst ? " NULLS FIRST" : " NULLS LAST";
    }
    return out;
}

} // namespace tv::rest
