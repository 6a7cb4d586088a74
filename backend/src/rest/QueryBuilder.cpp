#include "rest/QueryBuilder.h"

#include <algorithm>
#include <set>

#include "db/SqlFragment.h"

namespace tv::rest {

using db::quoteIdent;
using errors::ApiError;
using nlohmann::json;

namespace {

constexpr const char* kIsoFormat = "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'";

ApiError undefinedColumn(const std::string& table, const std::string& column) {
    return errors::restError(400, "42703", "column " + table + "." + column + " does not exist");
}

std::string qualified(const db::Table& t) {
    return "\"public\"." + quoteIdent(t.name);
}

class Sql {
public:
    std::string bind(db::Param value) {
        params.push_back(std::move(value));
        return "$" + std::to_string(params.size());
    }
    std::string alias() { return "_e" + std::to_string(++aliases_); }
    std::vector<db::Param> params;

private:
    int aliases_ = 0;
};

// Renders one column in the client's form: timestamps as ISO-8601 UTC with
// milliseconds and "Z", everything else as stored.
std::string columnExpr(const db::Column& c, const std::string& alias, const std::string& cast) {
    std::string ref = alias + "." + quoteIdent(c.name);
    if (!cast.empty())
        return "(" + ref + ")::" + cast;
    if (c.isTimestamp)
        return "to_char(" + ref + " AT TIME ZONE 'UTC', " + kIsoFormat + ")";
    return ref;
}

struct Relationship {
    const db::Table* target;
    std::string localColumn;
    std::string targetColumn;
    bool toOne; // many-to-one: an object (or null); one-to-many: an array
};

std::variant<Relationship, ApiError> findRelationship(const db::SchemaCache& schema, const db::Table& from,
                                                      const SelectItem& item) {
    const db::Table* target = schema.table(item.name);
    if (!target)
        return errors::unknownRelationship(from.name, item.name);
    auto matches = [&](const db::ForeignKey& fk) {
        return item.hint.empty() || item.hint == fk.name || item.hint == fk.column;
    };
    for (const auto& fk : from.foreignKeys)
        if (fk.targetTable == target->name && matches(fk))
            return Relationship{target, fk.column, fk.targetColumn, true};
    for (const auto& fk : target->foreignKeys)
        if (fk.targetTable == from.name && matches(fk))
            return Relationship{target, fk.targetColumn, fk.column, false};
    return errors::unknownRelationship(from.name, item.name);
}

std::variant<std::string, ApiError> selectList(const db::SchemaCache& schema, const db::Table& table,
                                               const std::vector<SelectItem>& items, const std::string& alias,
                                               Sql& sql, std::vector<std::string>* innerJoins) {
    std::vector<std::string> parts;
    auto star = [&] {
        for (const auto& c : table.columns)
            parts.push_back(columnExpr(c, alias, "") + " AS " + quoteIdent(c.name));
    };
    if (items.empty())
        star();
    for (const auto& item : items) {
        switch (item.kind) {
        case SelectItem::Kind::Star:
            star();
            break;
        case SelectItem::Kind::Column: {
            const auto* c = table.column(item.name);
            if (!c)
                return undefinedColumn(table.name, item.name);
            parts.push_back(columnExpr(*c, alias, item.cast) + " AS " +
                            quoteIdent(item.alias.empty() ? item.name : item.alias));
            break;
        }
        case SelectItem::Kind::Embed: {
            auto rel = findRelationship(schema, table, item);
            if (auto* e = std::get_if<ApiError>(&rel))
                return *e;
            const auto& r = std::get<Relationship>(rel);
            std::string child = sql.alias();
            // Embedding goes one level deep: children are columns only.
            std::vector<SelectItem> childItems;
            for (const auto& c : item.children) {
                if (c.kind == SelectItem::Kind::Embed)
                    return errors::badQueryParam("\"failed to parse select parameter\"",
                                                 "only one level of embedding is supported");
                childItems.push_back(c);
            }
            auto list = selectList(schema, *r.target, childItems, child, sql, nullptr);
            if (auto* e = std::get_if<ApiError>(&list))
                return *e;
            std::string join =
                child + "." + quoteIdent(r.targetColumn) + " = " + alias + "." + quoteIdent(r.localColumn);
            std::string from = " FROM " + qualified(*r.target) + " AS " + child + " WHERE " + join;
            std::string sub = r.toOne ? "(SELECT row_to_json(" + child + "_r) FROM (SELECT " +
                                            std::get<std::string>(list) + from + " LIMIT 1) " + child + "_r)"
                                      : "(SELECT coalesce(json_agg(" + child + "_r), '[]') FROM (SELECT " +
                                            std::get<std::string>(list) + from + ") " + child + "_r)";
            parts.push_back(sub + " AS " + quoteIdent(item.alias.empty() ? item.name : item.alias));
            if (item.inner && innerJoins)
                innerJoins->push_back("EXISTS (SELECT 1" + from + ")");
            break;
        }
        }
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : ", ") + p;
    if (out.empty())
        out = "NULL AS \"_\"";
    return out;
}

std::variant<std::string, ApiError> filterExpr(const db::Table& table, const Filter& f,
                                               const std::string& alias, Sql& sql) {
    const auto* c = table.column(f.column);
    if (!c)
        return undefinedColumn(table.name, f.column);
    std::string ref = alias + "." + quoteIdent(c->name);
    std::string expr;
    static const std::map<std::string, std::string> comparisons = {
        {"eq", "="}, {"neq", "<>"}, {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
    if (auto it = comparisons.find(f.op); it != comparisons.end()) {
        expr = ref + " " + it->second + " " + sql.bind(f.value);
    } else if (f.op == "like" || f.op == "ilike") {
        std::string pattern = f.value;
        std::replace(pattern.begin(), pattern.end(), '*', '%');
        expr = ref + "::text " + (f.op == "like" ? "LIKE " : "ILIKE ") + sql.bind(pattern);
    } else if (f.op == "is") {
        if (f.value == "null")
            expr = ref + " IS NULL";
        else if (f.value == "not_null")
            expr = ref + " IS NOT NULL";
        else
            expr = ref + " IS " + (f.value == "true" ? "TRUE" : f.value == "false" ? "FALSE" : "UNKNOWN");
    } else if (f.op == "in") {
        if (c->isArray)
            return errors::badQueryParam("\"failed to parse filter\"", "in. does not apply to array columns");
        expr = ref + " = ANY(" + sql.bind(arrayLiteral(f.list)) + "::" + c->type + "[])";
    } else {
        return errors::badQueryParam("\"failed to parse filter\"", "unknown operator " + f.op);
    }
    return f.negated ? "NOT (" + expr + ")" : expr;
}

std::variant<std::string, ApiError> conditionExpr(const db::Table& table, const Condition& cond,
                                                  const std::string& alias, Sql& sql) {
    if (cond.kind == Condition::Kind::Leaf)
        return filterExpr(table, cond.filter, alias, sql);
    std::string out;
    for (const auto& child : cond.children) {
        auto part = conditionExpr(table, child, alias, sql);
        if (auto* e = std::get_if<ApiError>(&part))
            return *e;
        out += (out.empty() ? "(" : (cond.kind == Condition::Kind::Or ? " OR " : " AND ")) +
               std::get<std::string>(part);
    }
    out += ")";
    return cond.negated ? "NOT " + out : out;
}

std::variant<std::string, ApiError> whereClause(const db::Table& table, const std::vector<Condition>& where,
                                                const std::string& alias, Sql& sql,
                                                const std::vector<std::string>& extra) {
    std::vector<std::string> parts;
    for (const auto& c : where) {
        auto e = conditionExpr(table, c, alias, sql);
        if (auto* err = std::get_if<ApiError>(&e))
            return *err;
        parts.push_back(std::get<std::string>(e));
    }
    parts.insert(parts.end(), extra.begin(), extra.end());
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? " WHERE " : " AND ") + p;
    return out;
}

std::variant<std::string, ApiError> orderClause(const db::Table& table, const std::vector<OrderTerm>& order,
                                                const std::string& alias) {
    std::string out;
    for (const auto& term : order) {
        const auto* c = table.column(term.column);
        if (!c)
            return undefinedColumn(table.name, term.column);
        out += (out.empty() ? " ORDER BY " : ", ") + alias + "." + quoteIdent(c->name) +
               (term.descending ? " DESC" : " ASC");
        if (term.nullsFirst)
            out += *term.nullsFirst ? " NULLS FIRST" : " NULLS LAST";
    }
    return out;
}

// SELECT of the response body over a source (the table, or the rows a mutation returned).
std::variant<std::string, ApiError> bodySelect(const db::SchemaCache& schema, const db::Table& table,
                                               const QueryParams& params, const std::string& source, Sql& sql,
                                               bool filtered, std::optional<long long> limit,
                                               std::optional<long long> offset, std::string* whereOut) {
    std::vector<std::string> inner;
    auto list = selectList(schema, table, params.select, "_t", sql, &inner);
    if (auto* e = std::get_if<ApiError>(&list))
        return *e;
    std::string where;
    if (filtered) {
        auto w = whereClause(table, params.where, "_t", sql, inner);
        if (auto* e = std::get_if<ApiError>(&w))
            return *e;
        where = std::get<std::string>(w);
    }
    if (whereOut)
        *whereOut = where;
    auto order = orderClause(table, params.order, "_t");
    if (auto* e = std::get_if<ApiError>(&order))
        return *e;
    std::string paging;
    if (limit)
        paging += " LIMIT " + sql.bind(std::to_string(*limit)) + "::bigint";
    if (offset && *offset > 0)
        paging += " OFFSET " + sql.bind(std::to_string(*offset)) + "::bigint";
    return "SELECT coalesce(json_agg(_r), '[]')::text, count(*) FROM (SELECT " + std::get<std::string>(list) +
           " FROM " + source + " AS _t" + where + std::get<std::string>(order) + paging + ") _r";
}

// A row of the table's column defaults. Objects of one insert may carry
// different keys; a key an object lacks takes the column default (an explicit
// null stays null), so a batch never fails on a NOT NULL column that has a
// default. The expressions come from the catalogue, never from the request.
std::string defaultsRow(const db::Table& table) {
    bool any = std::any_of(table.columns.begin(), table.columns.end(),
                           [](const db::Column& c) { return !c.defaultExpr.empty(); });
    if (!any)
        return "NULL::" + qualified(table);
    std::string out;
    for (const auto& c : table.columns)
        out += (out.empty() ? "" : ", ") + (c.defaultExpr.empty() ? "NULL" : "(" + c.defaultExpr + ")") +
               "::" + c.type;
    return "ROW(" + out + ")::" + qualified(table);
}

std::optional<ApiError> checkColumns(const db::Table& table, const std::vector<std::string>& columns) {
    for (const auto& c : columns)
        if (!table.column(c))
            return errors::unknownColumn(c, table.name);
    return std::nullopt;
}

} // namespace

std::string arrayLiteral(const std::vector<std::string>& items) {
    std::string out = "{";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ",";
        out += "\"";
        for (char c : items[i]) {
            if (c == '"' || c == '\\')
                out += "\\";
            out.push_back(c);
        }
        out += "\"";
    }
    return out + "}";
}

BuildOutcome buildRead(const db::SchemaCache& schema, const ReadRequest& request) {
    Sql sql;
    std::optional<long long> limit = request.params.limit;
    if (request.maxRows && (!limit || *limit > *request.maxRows))
        limit = request.maxRows;
    std::string where;
    auto body = bodySelect(schema, *request.table, request.params, qualified(*request.table), sql, true,
                           limit, request.params.offset, &where);
    if (auto* e = std::get_if<ApiError>(&body))
        return *e;
    BuiltQuery built;
    built.main = {std::get<std::string>(body), sql.params};
    if (request.wantCount) {
        // The count applies the same filters, built again with their own parameters.
        Sql countSql;
        std::vector<std::string> inner;
        auto list = selectList(schema, *request.table, request.params.select, "_t", countSql, &inner);
        if (auto* e = std::get_if<ApiError>(&list))
            return *e;
        auto w = whereClause(*request.table, request.params.where, "_t", countSql, inner);
        if (auto* e = std::get_if<ApiError>(&w))
            return *e;
        built.count = db::Statement{"SELECT count(*) FROM " + qualified(*request.table) + " AS _t" +
                                        std::get<std::string>(w),
                                    countSql.params};
    }
    return built;
}

BuildOutcome buildMutation(const db::SchemaCache& schema, const MutateRequest& request) {
    const auto& table = *request.table;
    Sql sql;
    std::string statement;
    if (request.kind == MutationKind::Insert) {
        json rows = request.body.is_array() ? request.body : json::array({request.body});
        std::vector<std::string> columns;
        if (request.params.columns) {
            columns = *request.params.columns;
        } else {
            std::set<std::string> seen;
            for (const auto& row : rows) {
                if (!row.is_object())
                    return errors::invalidBody("All object keys must match");
                for (const auto& [key, _] : row.items())
                    if (seen.insert(key).second)
                        columns.push_back(key);
            }
        }
        for (const auto& row : rows)
            if (!row.is_object())
                return errors::invalidBody("All object keys must match");
        if (auto e = checkColumns(table, columns))
            return *e;
        if (columns.empty())
            return errors::invalidBody("Empty or invalid json");
        std::string list;
        for (const auto& c : columns)
            list += (list.empty() ? "" : ", ") + quoteIdent(c);
        statement = "INSERT INTO " + qualified(table) + " AS _t (" + list + ") SELECT " + list +
                    " FROM json_populate_recordset(" + defaultsRow(table) + ", " + sql.bind(rows.dump()) +
                    "::json) AS _p";
        if (request.resolution != Resolution::None) {
            std::vector<std::string> conflict =
                request.params.onConflict.empty() ? table.primaryKey : request.params.onConflict;
            if (auto e = checkColumns(table, conflict))
                return *e;
            std::string target;
            for (const auto& c : conflict)
                target += (target.empty() ? "" : ", ") + quoteIdent(c);
            if (request.resolution == Resolution::IgnoreDuplicates) {
                statement += " ON CONFLICT (" + target + ") DO NOTHING";
            } else {
                std::string sets;
                for (const auto& c : columns)
                    if (std::find(conflict.begin(), conflict.end(), c) == conflict.end())
                        sets += (sets.empty() ? "" : ", ") + quoteIdent(c) + " = EXCLUDED." + quoteIdent(c);
                if (sets.empty())
                    sets = quoteIdent(conflict.front()) + " = EXCLUDED." + quoteIdent(conflict.front());
                statement += " ON CONFLICT (" + target + ") DO UPDATE SET " + sets;
            }
        }
    } else {
        if (request.params.where.empty())
            return errors::restError(400, "21000",
                                     std::string(request.kind == MutationKind::Update ? "UPDATE" : "DELETE") +
                                         " requires a WHERE clause");
        if (request.kind == MutationKind::Update) {
            if (!request.body.is_object())
                return errors::invalidBody("Empty or invalid json");
            std::vector<std::string> columns;
            for (const auto& [key, _] : request.body.items())
                columns.push_back(key);
            if (auto e = checkColumns(table, columns))
                return *e;
            if (columns.empty())
                return errors::invalidBody("Empty or invalid json");
            std::string sets;
            for (const auto& c : columns)
                sets += (sets.empty() ? "" : ", ") + quoteIdent(c) + " = _p." + quoteIdent(c);
            std::string payload = sql.bind(request.body.dump());
            auto w = whereClause(table, request.params.where, "_t", sql, {});
            if (auto* e = std::get_if<ApiError>(&w))
                return *e;
            statement = "UPDATE " + qualified(table) + " AS _t SET " + sets +
                        " FROM json_populate_record(NULL::" + qualified(table) + ", " + payload +
                        "::json) AS _p" + std::get<std::string>(w);
        } else {
            auto w = whereClause(table, request.params.where, "_t", sql, {});
            if (auto* e = std::get_if<ApiError>(&w))
                return *e;
            statement = "DELETE FROM " + qualified(table) + " AS _t" + std::get<std::string>(w);
        }
    }
    BuiltQuery built;
    if (!request.returnRows) {
        // No RETURNING: a row the caller may write but not read must still be writable.
        built.main = {statement, sql.params};
        return built;
    }
    statement += " RETURNING _t.*";
    auto body =
        bodySelect(schema, table, request.params, "_m", sql, false, std::nullopt, std::nullopt, nullptr);
    if (auto* e = std::get_if<ApiError>(&body))
        return *e;
    built.main = {"WITH _m AS (" + statement + ") " + std::get<std::string>(body), sql.params};
    return built;
}

BuildOutcome buildCall(const db::SchemaCache&, const CallRequest& request) {
    const auto& f = *request.function;
    Sql sql;
    std::string args;
    std::set<std::string> given;
    std::string names;
    for (const auto& [key, _] : request.args.items())
        names += (names.empty() ? "" : ", ") + key; // items() iterates sorted
    for (const auto& [key, value] : request.args.items()) {
        auto it = std::find_if(f.args.begin(), f.args.end(),
                               [&](const db::FunctionArg& a) { return a.name == key; });
        if (it == f.args.end())
            return errors::unknownFunction(f.name, names);
        given.insert(key);
        db::Param param;
        bool jsonType = it->type == "json" || it->type == "jsonb";
        if (value.is_null())
            param = std::nullopt;
        else if (value.is_string() && !jsonType)
            param = value.get<std::string>();
        else if (value.is_array() && it->type.size() > 2 && it->type.substr(it->type.size() - 2) == "[]") {
            std::vector<std::string> items;
            for (const auto& v : value)
                items.push_back(v.is_string() ? v.get<std::string>() : v.dump());
            param = arrayLiteral(items);
        } else
            param = value.dump();
        args += (args.empty() ? "" : ", ") + quoteIdent(key) + " => " + sql.bind(param) + "::" + it->type;
    }
    // Every argument without a default must be given.
    for (std::size_t i = 0; i + static_cast<std::size_t>(f.defaultCount) < f.args.size(); ++i)
        if (!given.count(f.args[i].name))
            return errors::unknownFunction(f.name, names);
    std::string call = "\"public\"." + quoteIdent(f.name) + "(" + args + ")";
    std::string text;
    if (f.returnsVoid)
        text = "SELECT 'null'::text, 0 FROM (SELECT " + call + ") _v";
    else if (f.returnsSet && f.returnsScalar)
        text = "SELECT coalesce(json_agg(_v), '[]')::text, count(*) FROM " + call + " AS _v";
    else if (f.returnsSet)
        text = "SELECT coalesce(json_agg(_r), '[]')::text, count(*) FROM (SELECT * FROM " + call + ") _r";
    else if (f.returnsScalar)
        text = "SELECT to_json(" + call + ")::text, 1";
    else
        text = "SELECT to_json(_r)::text, 1 FROM " + call + " AS _r";
    BuiltQuery built;
    built.main = {text, sql.params};
    return built;
}

} // namespace tv::rest
