#include "rest/QueryBuilder.h"

#include <algorithm>
#include <set>

#include "db/SqlFragment.h"
#include "rest/FilterSql.h"
#include "rest/Relationships.h"
#include "rest/SqlBuilder.h"

namespace tv::rest {

using db::quoteIdent;
using errors::ApiError;
using nlohmann::json;

namespace {

std::string qualified(const db::Table& t) {
    return quoteIdent(t.schema) + "." + quoteIdent(t.name);
}

// Appends one column in the client's form: timestamps as ISO-8601 UTC with
// milliseconds and "Z", everything else as stored.
void appendColumnOutput(std::string& out, std::string_view ref, bool isTimestamp, const std::string& cast) {
    if (!cast.empty())
        out.append("(").append(ref).append(")::").append(cast);
    else if (isTimestamp)
        db::appendIsoTimestamp(out, ref);
    else
        out.append(ref);
}

std::string paging(std::optional<long long> limit, std::optional<long long> offset, SqlBuilder& sql) {
    std::string out;
    if (limit)
        out += " LIMIT " + sql.bind(std::to_string(*limit)) + "::bigint";
    if (offset && *offset > 0)
        out += " OFFSET " + sql.bind(std::to_string(*offset)) + "::bigint";
    return out;
}

// Builds select lists with their embeddings, recording which embedded
// resources the request's embedded filters found.
class SelectBuilder {
public:
    SelectBuilder(const db::SchemaCache& schema, const QueryParams& params, SqlBuilder& sql)
        : schema_(schema), params_(params), sql_(sql) {}

    // innerJoins collects the EXISTS conditions of `!inner` embeddings.
    std::variant<std::string, ApiError> list(const db::Table& table, const std::vector<SelectItem>& items,
                                             const std::string& alias, const std::string& path,
                                             std::vector<std::string>& innerJoins) {
        std::string out;
        auto star = [&] {
            // Appended piece by piece: every read of a whole row renders every column.
            out.reserve(out.size() + table.columns.size() * 48);
            for (const auto& c : table.columns) {
                if (!out.empty())
                    out += ", ";
                std::string name = quoteIdent(c.name);
                appendColumnOutput(out, alias + "." + name, c.isTimestamp, {});
                out.append(" AS ").append(name);
            }
        };
        if (items.empty())
            star();
        for (const auto& item : items) {
            if (item.kind == SelectItem::Kind::Star) {
                star();
            } else if (item.kind == SelectItem::Kind::Column) {
                auto ref = columnSql(table, item.name, item.path, alias, sql_);
                if (auto* e = std::get_if<ApiError>(&ref))
                    return *e;
                bool isTimestamp = item.path.empty() && table.column(item.name)->isTimestamp;
                if (!out.empty())
                    out += ", ";
                appendColumnOutput(out, std::get<ColumnSql>(ref).sql, isTimestamp, item.cast);
                out.append(" AS ").append(quoteIdent(item.alias.empty() ? item.name : item.alias));
            } else {
                auto sub = embed(table, item, alias, path, innerJoins);
                if (auto* e = std::get_if<ApiError>(&sub))
                    return *e;
                if (!out.empty())
                    out += ", ";
                out.append(std::get<std::string>(sub))
                    .append(" AS ")
                    .append(quoteIdent(item.alias.empty() ? item.name : item.alias));
            }
        }
        return out.empty() ? "NULL AS \"_\"" : out;
    }

    // Embedded filters naming no embedding of this request are refused, not ignored.
    std::optional<ApiError> unusedEmbeddedParams() const {
        for (const auto& [path, _] : params_.embedded)
            if (!used_.count(path))
                return errors::notEmbedded(path);
        return std::nullopt;
    }

private:
    std::variant<std::string, ApiError> embed(const db::Table& table, const SelectItem& item,
                                              const std::string& alias, const std::string& path,
                                              std::vector<std::string>& innerJoins) {
        auto found = findRelationship(schema_, table, item.name, item.hint);
        if (auto* e = std::get_if<ApiError>(&found))
            return *e;
        const auto& r = std::get<Relationship>(found);
        std::string key = item.alias.empty() ? item.name : item.alias;
        std::string childPath = path.empty() ? key : path + "." + key;
        std::string child = sql_.alias();
        std::vector<std::string> childInner;
        auto list = this->list(*r.target, item.children, child, childPath, childInner);
        if (auto* e = std::get_if<ApiError>(&list))
            return *e;
        std::string conditions =
            child + "." + quoteIdent(r.targetColumn) + " = " + alias + "." + quoteIdent(r.localColumn);
        std::string order, page;
        if (auto it = params_.embedded.find(childPath); it != params_.embedded.end()) {
            used_.insert(childPath);
            auto where = conditionsSql(*r.target, it->second.where, child, sql_);
            if (auto* e = std::get_if<ApiError>(&where))
                return *e;
            if (!std::get<std::string>(where).empty())
                conditions += " AND " + std::get<std::string>(where);
            auto ordered = orderSql(*r.target, it->second.order, child, sql_);
            if (auto* e = std::get_if<ApiError>(&ordered))
                return *e;
            order = std::get<std::string>(ordered);
            if (!r.toOne)
                page = paging(it->second.limit, it->second.offset, sql_);
        }
        for (const auto& inner : childInner)
            conditions += " AND " + inner;
        std::string from = " FROM " + qualified(*r.target) + " AS " + child + " WHERE " + conditions;
        if (item.inner)
            innerJoins.push_back("EXISTS (SELECT 1" + from + ")");
        const std::string& columns = std::get<std::string>(list);
        if (r.toOne)
            return "(SELECT row_to_json(" + child + "_r) FROM (SELECT " + columns + from + order +
                   " LIMIT 1) " + child + "_r)";
        return "(SELECT coalesce(json_agg(" + child + "_r), '[]') FROM (SELECT " + columns + from + order +
               page + ") " + child + "_r)";
    }

    const db::SchemaCache& schema_;
    const QueryParams& params_;
    SqlBuilder& sql_;
    std::set<std::string> used_;
};

// The pieces of a SELECT over a source (a table, the rows a mutation
// returned, the rows a function answered), aliased _t.
struct SelectParts {
    std::string list;
    std::string where; // " WHERE ..." or empty
    std::string order; // " ORDER BY ..." or empty
};

std::variant<SelectParts, ApiError> selectParts(const db::SchemaCache& schema, const db::Table& table,
                                                const QueryParams& params, SqlBuilder& sql, bool filtered,
                                                bool ordered) {
    SelectBuilder builder(schema, params, sql);
    std::vector<std::string> inner;
    auto list = builder.list(table, params.select, "_t", "", inner);
    if (auto* e = std::get_if<ApiError>(&list))
        return *e;
    if (auto e = builder.unusedEmbeddedParams())
        return *e;
    SelectParts parts{std::get<std::string>(list), "", ""};
    std::string conditions;
    if (filtered) {
        auto where = conditionsSql(table, params.where, "_t", sql);
        if (auto* e = std::get_if<ApiError>(&where))
            return *e;
        conditions = std::get<std::string>(where);
    }
    for (const auto& i : inner)
        conditions += (conditions.empty() ? "" : " AND ") + i;
    if (!conditions.empty())
        parts.where = " WHERE " + conditions;
    if (ordered) {
        auto order = orderSql(table, params.order, "_t", sql);
        if (auto* e = std::get_if<ApiError>(&order))
            return *e;
        parts.order = std::get<std::string>(order);
    }
    return parts;
}

// SELECT of the response body: (JSON array text, row count[, total]). With
// withTotal the third column counts every row the filters keep, before paging.
std::variant<std::string, ApiError> bodySelect(const db::SchemaCache& schema, const db::Table& table,
                                               const QueryParams& params, const std::string& source,
                                               SqlBuilder& sql, bool filtered, std::optional<long long> limit,
                                               std::optional<long long> offset, bool withTotal) {
    auto parts = selectParts(schema, table, params, sql, filtered, true);
    if (auto* e = std::get_if<ApiError>(&parts))
        return *e;
    const auto& p = std::get<SelectParts>(parts);
    std::string page = paging(limit, offset, sql);
    std::string total;
    if (withTotal) {
        auto again = selectParts(schema, table, params, sql, filtered, false);
        if (auto* e = std::get_if<ApiError>(&again))
            return *e;
        const auto& c = std::get<SelectParts>(again);
        total =
            ", (SELECT count(*) FROM (SELECT " + c.list + " FROM " + source + " AS _t" + c.where + ") _c)";
    }
    return "SELECT coalesce(json_agg(_r), '[]')::text, count(*)" + total + " FROM (SELECT " + p.list +
           " FROM " + source + " AS _t" + p.where + p.order + page + ") _r";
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
    SqlBuilder sql;
    std::optional<long long> limit = request.params.limit;
    if (request.maxRows && (!limit || *limit > *request.maxRows))
        limit = request.maxRows;
    auto body = bodySelect(schema, *request.table, request.params, qualified(*request.table), sql, true,
                           limit, request.params.offset, false);
    if (auto* e = std::get_if<ApiError>(&body))
        return *e;
    BuiltQuery built;
    built.main = {std::get<std::string>(body), sql.params};
    if (request.wantCount) {
        // The count applies the same filters, built again with their own parameters.
        SqlBuilder countSql;
        auto parts = selectParts(schema, *request.table, request.params, countSql, true, false);
        if (auto* e = std::get_if<ApiError>(&parts))
            return *e;
        const auto& p = std::get<SelectParts>(parts);
        built.count = db::Statement{"SELECT count(*) FROM (SELECT " + p.list + " FROM " +
                                        qualified(*request.table) + " AS _t" + p.where + ") _c",
                                    countSql.params};
    }
    return built;
}

BuildOutcome buildMutation(const db::SchemaCache& schema, const MutateRequest& request) {
    const auto& table = *request.table;
    SqlBuilder sql;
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
            auto w = conditionsSql(table, request.params.where, "_t", sql);
            if (auto* e = std::get_if<ApiError>(&w))
                return *e;
            statement = "UPDATE " + qualified(table) + " AS _t SET " + sets +
                        " FROM json_populate_record(NULL::" + qualified(table) + ", " + payload +
                        "::json) AS _p WHERE " + std::get<std::string>(w);
        } else {
            auto w = conditionsSql(table, request.params.where, "_t", sql);
            if (auto* e = std::get_if<ApiError>(&w))
                return *e;
            statement = "DELETE FROM " + qualified(table) + " AS _t WHERE " + std::get<std::string>(w);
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
        bodySelect(schema, table, request.params, "_m", sql, false, std::nullopt, std::nullopt, false);
    if (auto* e = std::get_if<ApiError>(&body))
        return *e;
    built.main = {"WITH _m AS (" + statement + ") " + std::get<std::string>(body), sql.params};
    return built;
}

BuildOutcome buildCall(const db::SchemaCache& schema, const CallRequest& request) {
    const auto& f = *request.function;
    SqlBuilder sql;
    std::string args;
    std::set<std::string> given;
    std::string names;
    for (const auto& [key, _] : request.args.items())
        names += (names.empty() ? "" : ", ") + key; // items() iterates sorted
    for (const auto& [key, value] : request.args.items()) {
        auto it = std::find_if(f.args.begin(), f.args.end(),
                               [&](const db::FunctionArg& a) { return a.name == key; });
        if (it == f.args.end())
            return errors::unknownFunction(f.name, names, f.schema);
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
            return errors::unknownFunction(f.name, names, f.schema);
    std::string call = quoteIdent(f.schema) + "." + quoteIdent(f.name) + "(" + args + ")";
    const auto& p = request.params;
    bool shaped = !p.select.empty() || !p.where.empty() || !p.order.empty() || !p.embedded.empty();
    bool paged = p.limit || p.offset || request.wantCount;
    bool rows = !f.returnsVoid && !f.returnsScalar && !f.resultColumns.empty();
    std::string text;
    if (rows) {
        // The function runs once; its rows are then shaped like a table's.
        db::Table result;
        const db::Table* table = f.resultTable.empty() ? nullptr : schema.table(f.schema, f.resultTable);
        if (!table) {
            result.name = f.name;
            result.schema = f.schema;
            result.columns = f.resultColumns;
            table = &result;
        }
        auto body = bodySelect(schema, *table, p, "_s", sql, true, p.limit, p.offset, request.wantCount);
        if (auto* e = std::get_if<ApiError>(&body))
            return *e;
        text = "WITH _s AS MATERIALIZED (SELECT * FROM " + call + ") " + std::get<std::string>(body);
    } else if (shaped || (paged && !(f.returnsSet && f.returnsScalar))) {
        return errors::notSupported("Selecting, filtering, ordering or paging the result of " + f.name +
                                        " (it answers no rows with named columns)",
                                    "Call it without select, filters, order, limit or a count.");
    } else if (f.returnsVoid) {
        text = "SELECT 'null'::text, 0 FROM (SELECT " + call + ") _v";
    } else if (f.returnsSet && f.returnsScalar) {
        std::string total = request.wantCount ? ", (SELECT count(*) FROM _s)" : "";
        text = "WITH _s AS MATERIALIZED (SELECT _v FROM " + call +
               " AS _v) SELECT coalesce(json_agg(_w._v), '[]')::text, count(*)" + total +
               " FROM (SELECT _v FROM _s" + paging(p.limit, p.offset, sql) + ") _w";
    } else if (f.returnsSet) {
        text = "SELECT coalesce(json_agg(_r), '[]')::text, count(*) FROM (SELECT * FROM " + call + ") _r";
    } else if (f.returnsScalar) {
        text = "SELECT to_json(" + call + ")::text, 1";
    } else {
        text = "SELECT to_json(_r)::text, 1 FROM " + call + " AS _r";
    }
    BuiltQuery built;
    built.main = {text, sql.params};
    return built;
}

} // namespace tv::rest
