#include "rest/QueryBuilder.h"

#include <algorithm>
#include <map>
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

// Refusals of what a select or a write names, in the REST catalogue's shape.
ApiError duplicateSelectName(const std::string& name) {
    return errors::restError(400, "PGRST100", "Two items of the select answer under the name '" + name + "'",
                             nullptr, "Give each of them its own alias (alias:item).");
}
ApiError limitWithoutOrder() {
    return errors::restError(400, "PGRST109", "A limit or offset on an update or delete needs an order",
                             nullptr, "Add order=... on columns that tell the rows apart, as in order=id.");
}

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

// One level of a select list as SQL.
struct ListSql {
    std::string columns;              // the select list (empty when every item only filters)
    std::vector<std::string> names;   // what each column answers under, in order
    std::string joins;                // LEFT JOIN LATERAL of spread embeddings
    std::vector<std::string> inner;   // EXISTS conditions of `!inner` embeddings
    std::vector<std::string> groupBy; // with aggregates: the expressions the rows are grouped by
    bool aggregates = false;
    std::string groupSql() const {
        if (!aggregates || groupBy.empty())
            return {};
        std::string out;
        for (const auto& g : groupBy)
            out += (out.empty() ? " GROUP BY " : ", ") + g;
        return out;
    }
};

// The condition tying an embedded row (alias child) to its parent row (alias
// parent): the key's column pairs, or for a junction a matching junction row.
std::string joinCondition(const Relationship& r, const std::string& parent, const std::string& child,
                          SqlBuilder& sql) {
    auto pairs = [](const std::vector<std::string>& left, const std::string& leftAlias,
                    const std::vector<std::string>& right, const std::string& rightAlias) {
        std::string out;
        for (std::size_t i = 0; i < left.size() && i < right.size(); ++i)
            out += (out.empty() ? "" : " AND ") + leftAlias + "." + quoteIdent(left[i]) + " = " + rightAlias +
                   "." + quoteIdent(right[i]);
        return out;
    };
    if (r.function)
        return "true";
    if (!r.junction)
        return pairs(r.targetColumns, child, r.localColumns, parent);
    std::string j = sql.alias();
    return "EXISTS (SELECT 1 FROM " + qualified(*r.junction) + " AS " + j + " WHERE " +
           pairs(r.key->columns, j, r.localColumns, parent) + " AND " +
           pairs(r.junctionKey->columns, j, r.targetColumns, child) + ")";
}

// Builds select lists with their embeddings, recording which embedded
// resources the request's embedded filters found.
class SelectBuilder {
public:
    // innerAtTop false: `!inner` embeddings of the top-level list do not
    // filter its rows (the rows a write touched are answered, every one).
    SelectBuilder(const db::SchemaCache& schema, const QueryParams& params, SqlBuilder& sql, bool aggregates,
                  bool innerAtTop = true)
        : schema_(schema), params_(params), sql_(sql), aggregatesAllowed_(aggregates),
          innerAtTop_(innerAtTop) {}

    // Every item answers under its own key. A name given twice answers once
    // when both items answer the same (`id,id`, `*,name`), and an embedding
    // named by a column answers in the column's place (`*,parent_id(*)`,
    // `id,person_id,person_id(name)`); two items that would answer different
    // values under one name are refused (`id,id:label`, `name,name:other(x)`). With an aggregate in the list,
    // the rows are grouped by every other item (an embedding by the parent's columns of its key).
    std::variant<ListSql, ApiError> list(const db::Table& table, const std::vector<SelectItem>& items,
                                         const std::string& alias, const std::string& path) {
        ListSql out;
        // A column may give way to an embedding named by it (`person_id(name)`); a column the
        // list names itself may not give way to an embedding merely aliased with its name
        // (`username,username:channels(slug)`: one of the two values asked for would be lost),
        // one that `*` answers may.
        enum class Answer { StarColumn, PlainColumn, Other, Embedding, AliasedEmbedding };
        std::vector<std::string> expressions; // parallel to out.names
        std::vector<Answer> kinds;
        std::map<std::string, std::size_t> at;
        // `messages(count)`: a bare `count` in an embedding of a table without
        // such a column counts the embedded rows, aggregates enabled or not.
        auto embeddedCount = [&](const SelectItem& item) {
            return !path.empty() && item.kind == SelectItem::Kind::Column && item.aggregate.empty() &&
                   item.name == "count" && item.path.empty() && item.cast.empty() && !table.column("count");
        };
        bool aggregateFunctions = false;
        for (const auto& item : items) {
            aggregateFunctions = aggregateFunctions || !item.aggregate.empty();
            out.aggregates = out.aggregates || !item.aggregate.empty() || embeddedCount(item);
        }
        if (aggregateFunctions && !aggregatesAllowed_)
            return errors::aggregatesNotAllowed();
        auto add = [&](const std::string& name, const std::string& expression,
                       Answer kind = Answer::Other) -> std::optional<ApiError> {
            auto [found, fresh] = at.emplace(name, expressions.size());
            if (fresh) {
                expressions.push_back(expression);
                kinds.push_back(kind);
                out.names.push_back(name);
                return std::nullopt;
            }
            auto i = found->second;
            if (expressions[i] == expression)
                return std::nullopt;
            bool column = kinds[i] == Answer::StarColumn || kinds[i] == Answer::PlainColumn;
            if ((kind == Answer::Embedding && column) ||
                (kind == Answer::AliasedEmbedding && kinds[i] == Answer::StarColumn)) {
                expressions[i] = expression;
                kinds[i] = kind;
                return std::nullopt;
            }
            return duplicateSelectName(name);
        };
        auto star = [&]() -> std::optional<ApiError> {
            // Appended piece by piece: every read of a whole row renders every column.
            out.columns.reserve(out.columns.size() + table.columns.size() * 48);
            for (const auto& c : table.columns) {
                std::string ref = alias + "." + quoteIdent(c.name), expression;
                appendColumnOutput(expression, ref, c.isTimestamp, {});
                if (auto e = add(c.name, expression, Answer::StarColumn))
                    return e;
                out.groupBy.push_back(std::move(ref));
            }
            return std::nullopt;
        };
        if (items.empty())
            if (auto e = star())
                return *e;
        for (const auto& item : items) {
            if (item.kind == SelectItem::Kind::Star) {
                if (auto e = star())
                    return *e;
            } else if (embeddedCount(item)) {
                if (auto e = add(item.alias.empty() ? item.name : item.alias, "count(*)"))
                    return *e;
            } else if (auto computed = computedField(table, item, alias, path)) {
                std::string expression;
                appendColumnOutput(expression, *computed, false, item.cast);
                if (auto e = add(item.alias.empty() ? item.name : item.alias, expression))
                    return *e;
            } else if (item.kind == SelectItem::Kind::Column && !item.aggregate.empty()) {
                auto e = aggregate(table, item, alias);
                if (auto* error = std::get_if<ApiError>(&e))
                    return *error;
                if (auto error =
                        add(item.alias.empty() ? item.aggregate : item.alias, std::get<std::string>(e)))
                    return *error;
            } else if (item.kind == SelectItem::Kind::Column) {
                auto ref = columnSql(table, item.name, item.path, alias, sql_);
                if (auto* e = std::get_if<ApiError>(&ref))
                    return *e;
                bool isTimestamp = item.path.empty() && table.column(item.name)->isTimestamp;
                std::string expression;
                appendColumnOutput(expression, std::get<ColumnSql>(ref).sql, isTimestamp, item.cast);
                bool plain = item.path.empty() && item.cast.empty();
                if (auto e = add(item.alias.empty() ? item.name : item.alias, expression,
                                 plain ? Answer::PlainColumn : Answer::Other))
                    return *e;
                out.groupBy.push_back(std::get<ColumnSql>(ref).sql);
            } else {
                auto sub = embed(table, item, alias, path, out);
                if (auto* e = std::get_if<ApiError>(&sub))
                    return *e;
                if (std::get<std::string>(sub).empty())
                    continue; // it only filters
                if (!item.spread) {
                    if (auto e = add(item.alias.empty() ? item.name : item.alias, std::get<std::string>(sub),
                                     item.alias.empty() ? Answer::Embedding : Answer::AliasedEmbedding))
                        return *e;
                    continue;
                }
                // A spread lifts the embedded columns into this level.
                const auto& lifted = spreadNames_.at(std::get<std::string>(sub));
                for (const auto& name : lifted) {
                    std::string ref = std::get<std::string>(sub) + "." + quoteIdent(name);
                    if (auto e = add(name, ref))
                        return *e;
                    out.groupBy.push_back(ref);
                }
            }
        }
        for (std::size_t i = 0; i < expressions.size(); ++i) {
            if (i)
                out.columns += ", ";
            out.columns.append(expressions[i]).append(" AS ").append(quoteIdent(out.names[i]));
        }
        return out;
    }

    // Embedded filters naming no embedding of this request are refused, not ignored.
    std::optional<ApiError> unusedEmbeddedParams() const {
        for (const auto& [path, _] : params_.embedded)
            if (!used_.count(path))
                return errors::notEmbedded(path);
        return std::nullopt;
    }

    // Whether the top-level rows are a table's own (a read), so that a
    // function of the table's row applies to them.
    void topRowsAreTable(bool value) { topIsTable_ = value; }

private:
    // A computed field: a plain item naming no column but a function taking
    // one row of the table and answering one value (`initial` for
    // `initial(people)`), called on the row. Only on a table's own rows.
    std::optional<std::string> computedField(const db::Table& table, const SelectItem& item,
                                             const std::string& alias, const std::string& path) const {
        if (item.kind != SelectItem::Kind::Column || !item.aggregate.empty() || !item.path.empty() ||
            table.column(item.name) || (path.empty() && !topIsTable_))
            return std::nullopt;
        const db::Function* f = schema_.computedField(table, item.name);
        if (!f)
            return std::nullopt;
        return quoteIdent(f->schema) + "." + quoteIdent(f->name) + "(" + alias + ")";
    }

    // count() counts rows; column.count() the column's values; sum, avg, min
    // and max take the column (cast first when asked), the result cast after.
    std::variant<std::string, ApiError> aggregate(const db::Table& table, const SelectItem& item,
                                                  const std::string& alias) {
        if (item.name.empty())
            return item.resultCast.empty() ? std::string("count(*)") : "(count(*))::" + item.resultCast;
        auto ref = columnSql(table, item.name, item.path, alias, sql_);
        if (auto* e = std::get_if<ApiError>(&ref))
            return *e;
        std::string input = std::get<ColumnSql>(ref).sql;
        if (!item.cast.empty())
            input = "(" + input + ")::" + item.cast;
        std::string call = item.aggregate + "(" + input + ")";
        bool timestamp = item.path.empty() && item.cast.empty() && table.column(item.name)->isTimestamp &&
                         (item.aggregate == "min" || item.aggregate == "max");
        std::string out;
        appendColumnOutput(out, call, timestamp && item.resultCast.empty(), item.resultCast);
        return out;
    }

    // Whether an item answers a key: a column or an aggregate does, an
    // embedding when something in its list does.
    static bool answers(const SelectItem& item) {
        return item.kind != SelectItem::Kind::Embed ||
               std::any_of(item.children.begin(), item.children.end(), answers);
    }

    // An embedding that neither answers a key nor filters its parent's rows
    // adds no SQL. It is still checked (its relationship, its embedded
    // filters, order and paging) with a builder of its own whose values are
    // then dropped, so no value is bound without the SQL that uses it.
    std::variant<std::string, ApiError> checkOnly(const db::Table& table, const SelectItem& item,
                                                  const std::string& alias, const std::string& path) {
        SqlBuilder scratch;
        SelectBuilder checker(schema_, params_, scratch, aggregatesAllowed_);
        SelectItem probe = item;
        probe.inner = true;
        ListSql ignored;
        auto checked = checker.embed(table, probe, alias, path, ignored);
        used_.insert(checker.used_.begin(), checker.used_.end());
        if (auto* e = std::get_if<ApiError>(&checked))
            return *e;
        return std::string();
    }

    // The embedding's SQL: a subquery answering its JSON (an object or an
    // array), or for a spread the alias of a lateral join added to `level`;
    // empty when it only filters (its condition then goes to `level.inner`).
    std::variant<std::string, ApiError> embed(const db::Table& table, const SelectItem& item,
                                              const std::string& alias, const std::string& path,
                                              ListSql& level) {
        bool filtersParent = item.inner && (innerAtTop_ || !path.empty());
        bool answersKey = answers(item);
        if (!answersKey && !filtersParent)
            return checkOnly(table, item, alias, path);
        auto found = findRelationship(schema_, table, item.name, item.hint);
        if (auto* e = std::get_if<ApiError>(&found))
            return *e;
        const auto& r = std::get<Relationship>(found);
        std::string key = item.alias.empty() ? item.name : item.alias;
        std::string childPath = path.empty() ? key : path + "." + key;
        std::string child = sql_.alias();
        ListSql l;
        if (!item.children.empty()) {
            auto list = this->list(*r.target, item.children, child, childPath);
            if (auto* e = std::get_if<ApiError>(&list))
                return *e;
            l = std::get<ListSql>(std::move(list));
        }
        std::string conditions = joinCondition(r, alias, child, sql_);
        const EmbedParams* modifiers = nullptr;
        if (auto it = params_.embedded.find(childPath); it != params_.embedded.end()) {
            used_.insert(childPath);
            modifiers = &it->second;
            auto where = conditionsSql(*r.target, modifiers->where, child, sql_);
            if (auto* e = std::get_if<ApiError>(&where))
                return *e;
            if (!std::get<std::string>(where).empty())
                conditions += " AND " + std::get<std::string>(where);
        }
        for (const auto& inner : l.inner)
            conditions += " AND " + inner;
        // A computed relationship reads the function's rows for the parent's row; the
        // rows a write or a procedure answered are first made a row of the table.
        std::string source = qualified(*r.target);
        if (r.function)
            source = quoteIdent(r.function->schema) + "." + quoteIdent(r.function->name) + "(" +
                     (path.empty() && !topIsTable_ ? "ROW(" + alias + ".*)::" + qualified(table) : alias) +
                     ")";
        std::string from = " FROM " + source + " AS " + child + l.joins + " WHERE " + conditions;
        // Order and paging, bound only where the SQL uses them.
        auto bounds = [&](bool pagedOnly) -> std::variant<std::string, ApiError> {
            bool paged = modifiers && !r.toOne && (modifiers->limit || modifiers->offset);
            if (!modifiers || (pagedOnly && !paged))
                return std::string(r.toOne && !pagedOnly ? " LIMIT 1" : "");
            auto ordered = orderSql(schema_, *r.target, modifiers->order, child, sql_);
            if (auto* e = std::get_if<ApiError>(&ordered))
                return *e;
            return std::get<std::string>(ordered) + (r.toOne
                                                         ? std::string(pagedOnly ? "" : " LIMIT 1")
                                                         : paging(modifiers->limit, modifiers->offset, sql_));
        };
        if (!answersKey) {
            // Only a filter: the parent keeps rows with a matching embedded
            // row among those the embedded order and paging pick.
            auto b = bounds(true);
            if (auto* e = std::get_if<ApiError>(&b))
                return *e;
            level.inner.push_back("EXISTS (SELECT 1" + from + std::get<std::string>(b) + ")");
            return std::string();
        }
        if (filtersParent)
            level.inner.push_back("EXISTS (SELECT 1" + from + ")");
        auto b = bounds(false);
        if (auto* e = std::get_if<ApiError>(&b))
            return *e;
        std::string orderAndPage = std::get<std::string>(b);
        // The parent's rows are grouped by the columns the embedding depends on.
        for (const auto& c : r.localColumns)
            level.groupBy.push_back(alias + "." + quoteIdent(c));
        std::string rows = "(SELECT " + l.columns + from + l.groupSql() + orderAndPage + ") " + child + "_r";
        if (item.spread) {
            // To-one: the embedded row's columns; to-many: each column as an array.
            std::string lifted = child + "_s";
            std::string columns;
            for (const auto& name : l.names)
                columns += (columns.empty() ? "" : ", ") +
                           (r.toOne ? child + "_r." + quoteIdent(name)
                                    : "coalesce(json_agg(" + child + "_r." + quoteIdent(name) + "), '[]')") +
                           " AS " + quoteIdent(name);
            level.joins +=
                " LEFT JOIN LATERAL (SELECT " + columns + " FROM " + rows + ") AS " + lifted + " ON true";
            spreadNames_[lifted] = l.names;
            return lifted;
        }
        if (r.toOne)
            return "(SELECT row_to_json(" + child + "_r) FROM " + rows + ")";
        return "(SELECT coalesce(json_agg(" + child + "_r), '[]') FROM " + rows + ")";
    }

    const db::SchemaCache& schema_;
    const QueryParams& params_;
    SqlBuilder& sql_;
    bool aggregatesAllowed_;
    bool innerAtTop_;
    bool topIsTable_ = false;
    std::set<std::string> used_;
    std::map<std::string, std::vector<std::string>> spreadNames_; // lateral alias → its columns
};

// The pieces of a SELECT over a source (a table, the rows a mutation
// returned, the rows a function answered), aliased _t.
struct SelectParts {
    std::string list;
    std::string joins; // lateral joins of spreads, after "source AS _t"
    std::string where; // " WHERE ..." or empty
    std::string group; // " GROUP BY ..." or empty
    std::string order; // " ORDER BY ..." or empty
};

std::variant<SelectParts, ApiError> selectParts(const db::SchemaCache& schema, const db::Table& table,
                                                const QueryParams& params, SqlBuilder& sql, bool filtered,
                                                bool ordered, bool aggregates, bool rowsOfTable) {
    // Unfiltered: the rows a write touched, each answered.
    SelectBuilder builder(schema, params, sql, aggregates, filtered);
    builder.topRowsAreTable(rowsOfTable);
    auto list = builder.list(table, params.select, "_t", "");
    if (auto* e = std::get_if<ApiError>(&list))
        return *e;
    if (auto e = builder.unusedEmbeddedParams())
        return *e;
    const auto& l = std::get<ListSql>(list);
    SelectParts parts{l.columns, l.joins, "", l.groupSql(), ""};
    std::string conditions;
    if (filtered) {
        auto where = conditionsSql(table, params.where, "_t", sql);
        if (auto* e = std::get_if<ApiError>(&where))
            return *e;
        conditions = std::get<std::string>(where);
    }
    for (const auto& i : l.inner)
        conditions += (conditions.empty() ? "" : " AND ") + i;
    if (!conditions.empty())
        parts.where = " WHERE " + conditions;
    if (ordered) {
        auto order = orderSql(schema, table, params.order, "_t", sql);
        if (auto* e = std::get_if<ApiError>(&order))
            return *e;
        parts.order = std::get<std::string>(order);
    }
    return parts;
}

// "SELECT list FROM source AS _t ..." of the parts, without order.
std::string selectFrom(const SelectParts& p, const std::string& source) {
    return "SELECT " + p.list + " FROM " + source + " AS _t" + p.joins + p.where + p.group;
}

// SELECT of the response body: (JSON array text, row count[, total]). With
// withTotal the third column counts every row the filters keep, before paging.
std::variant<std::string, ApiError> bodySelect(const db::SchemaCache& schema, const db::Table& table,
                                               const QueryParams& params, const std::string& source,
                                               SqlBuilder& sql, bool filtered, std::optional<long long> limit,
                                               std::optional<long long> offset, bool withTotal,
                                               bool aggregates, const std::string& extraColumns = {}) {
    bool rowsOfTable = source == qualified(table);
    auto parts = selectParts(schema, table, params, sql, filtered, true, aggregates, rowsOfTable);
    if (auto* e = std::get_if<ApiError>(&parts))
        return *e;
    const auto& p = std::get<SelectParts>(parts);
    std::string page = paging(limit, offset, sql);
    // A page of an order with ties holds the rows a write with the same order
    // and page touches: ties are broken by the primary key in both.
    std::string ties;
    if (!p.order.empty() && !page.empty() && p.group.empty())
        for (const auto& column : table.primaryKey)
            ties += ", _t." + quoteIdent(column);
    std::string total;
    if (withTotal) {
        auto again = selectParts(schema, table, params, sql, filtered, false, aggregates, rowsOfTable);
        if (auto* e = std::get_if<ApiError>(&again))
            return *e;
        total = ", (SELECT count(*) FROM (" + selectFrom(std::get<SelectParts>(again), source) + ") _c)";
    }
    return "SELECT coalesce(json_agg(_r), '[]')::text, count(*)" + total + extraColumns + " FROM (" +
           selectFrom(p, source) + p.order + ties + page + ") _r";
}

// One inserted column's value for one object (`_j.v`, populated as `_p`). A
// key an object lacks takes the column default, drawn for that row (an
// identity's next value, a fresh random id); an explicit null stays null.
// `drawn`: the default already drawn for every row (`_j.<name>`), else it is
// drawn here for the rows that lack the key. The expressions come from the
// catalogue, never from the request.
std::string insertedCell(const db::Column& c, bool everyObjectHasIt, const std::string& drawn,
                         SqlBuilder& sql) {
    std::string given = "_p." + quoteIdent(c.name);
    if (c.defaultExpr.empty() || (everyObjectHasIt && drawn.empty()))
        return given;
    std::string fallback = drawn.empty() ? "(" + c.defaultExpr + ")::" + c.type : "_j." + drawn;
    return "CASE WHEN _j.v -> " + sql.bind(c.name) + "::text IS NULL THEN " + fallback + " ELSE " + given +
           " END";
}

// Whether the columns, in any order, are exactly the primary key or one
// unique key (what an ON CONFLICT target must name).
bool namesUniqueKey(const db::Table& table, const std::vector<std::string>& columns) {
    std::set<std::string> wanted(columns.begin(), columns.end());
    auto same = [&](const std::vector<std::string>& key) {
        return !key.empty() && std::set<std::string>(key.begin(), key.end()) == wanted;
    };
    return same(table.primaryKey) || std::any_of(table.uniqueKeys.begin(), table.uniqueKeys.end(), same);
}

std::optional<ApiError> checkColumns(const db::Table& table, const std::vector<std::string>& columns) {
    for (const auto& c : columns)
        if (!table.column(c))
            return errors::unknownColumn(c, table.name);
    return std::nullopt;
}

// The select list's `!inner` embeddings alone, answering nothing: what they
// demand of a row, without the values they would answer.
std::vector<SelectItem> innerEmbeddings(const std::vector<SelectItem>& items) {
    std::vector<SelectItem> out;
    for (const auto& item : items)
        if (item.kind == SelectItem::Kind::Embed && item.inner) {
            SelectItem filter = item;
            filter.spread = false;
            filter.children = innerEmbeddings(item.children);
            out.push_back(std::move(filter));
        }
    return out;
}

// " AND EXISTS (...)" for each `!inner` embedding of the select, on rows aliased `alias`.
std::variant<std::string, ApiError> innerConditions(const db::SchemaCache& schema, const db::Table& table,
                                                    const QueryParams& params, const std::string& alias,
                                                    SqlBuilder& sql) {
    auto filters = innerEmbeddings(params.select);
    if (filters.empty())
        return std::string();
    SelectBuilder builder(schema, params, sql, false);
    auto list = builder.list(table, filters, alias, "");
    if (auto* e = std::get_if<ApiError>(&list))
        return *e;
    std::string out;
    for (const auto& condition : std::get<ListSql>(list).inner)
        out += " AND " + condition;
    return out;
}

// The rows an update or delete touches (alias _t). With a limit or offset
// they are the first rows of the request's order among those the filters
// keep, told apart by the primary key (else the row's physical address),
// which also breaks ties in the order; without an order they are refused.
std::variant<std::string, ApiError> mutationWhere(const db::SchemaCache& schema, const db::Table& table,
                                                  const QueryParams& params, SqlBuilder& sql) {
    // The filters and the `!inner` embeddings of the select: the rows the
    // answer would keep are the rows written.
    auto filters = [&](const std::string& alias) -> std::variant<std::string, ApiError> {
        auto where = conditionsSql(table, params.where, alias, sql);
        if (auto* e = std::get_if<ApiError>(&where))
            return *e;
        auto embedded = innerConditions(schema, table, params, alias, sql);
        if (auto* e = std::get_if<ApiError>(&embedded))
            return *e;
        return std::get<std::string>(where) + std::get<std::string>(embedded);
    };
    auto where = filters("_t");
    if (auto* e = std::get_if<ApiError>(&where))
        return *e;
    if (!params.limit && !params.offset)
        return where;
    if (params.order.empty())
        return limitWithoutOrder();
    auto inner = filters("_l");
    if (auto* e = std::get_if<ApiError>(&inner))
        return *e;
    auto order = orderSql(schema, table, params.order, "_l", sql);
    if (auto* e = std::get_if<ApiError>(&order))
        return *e;
    std::vector<std::string> key = table.primaryKey;
    if (key.empty() && !table.hasRowAddress)
        return errors::notSupported(
            "A limit, offset or Range on a write to the view " + table.name +
                ", which carries no primary key of the table it reads,",
            "Filter the rows to write without a limit, or write to the table itself.");
    if (key.empty())
        key.push_back("ctid");
    std::string outer, chosen, ties;
    for (const auto& column : key) {
        outer += (outer.empty() ? "" : ", ") + std::string("_t.") + quoteIdent(column);
        chosen += (chosen.empty() ? "" : ", ") + std::string("_l.") + quoteIdent(column);
        ties += ", _l." + quoteIdent(column);
    }
    return std::get<std::string>(where) + " AND (" + outer + ") IN (SELECT " + chosen + " FROM " +
           qualified(table) + " AS _l WHERE " + std::get<std::string>(inner) + std::get<std::string>(order) +
           ties + paging(params.limit, params.offset, sql) + ")";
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
                           limit, request.params.offset, false, request.aggregates);
    if (auto* e = std::get_if<ApiError>(&body))
        return *e;
    BuiltQuery built;
    built.main = {std::get<std::string>(body), sql.params};
    if (request.wantCount) {
        // The count applies the same filters, built again with their own parameters.
        SqlBuilder countSql;
        auto parts = selectParts(schema, *request.table, request.params, countSql, true, false,
                                 request.aggregates, true);
        if (auto* e = std::get_if<ApiError>(&parts))
            return *e;
        std::string rows = selectFrom(std::get<SelectParts>(parts), qualified(*request.table));
        built.countIsPlan = request.plannedCount;
        std::string plan = "EXPLAIN (FORMAT JSON) SELECT 1 FROM (" + rows + ") _c";
        built.count = db::Statement{request.plannedCount ? plan : "SELECT count(*) FROM (" + rows + ") _c",
                                    countSql.params};
        if (request.estimatedCount && !request.plannedCount) {
            built.countPlan = db::Statement{plan, countSql.params};
            built.estimateAbove = request.maxRows;
        }
    }
    return built;
}

BuildOutcome buildMutation(const db::SchemaCache& schema, const MutateRequest& request) {
    const auto& table = *request.table;
    // The select, its embedded filters and the order are checked whatever the answer carries, so
    // that a filter on a resource the write does not embed is refused before anything is written.
    {
        SqlBuilder unused;
        auto parts =
            selectParts(schema, table, request.params, unused, false, true, request.aggregates, false);
        if (auto* e = std::get_if<ApiError>(&parts))
            return *e;
    }
    SqlBuilder sql;
    std::string statement;
    if (request.kind == MutationKind::Insert) {
        if (request.params.limit || request.params.offset)
            return errors::notSupported("A limit or offset on an insert", "Send only the rows to insert.");
        json rows = request.body.is_array() ? request.body : json::array({request.body});
        for (const auto& row : rows)
            if (!row.is_object())
                return errors::invalidBody("All object keys must match");
        // The columns named (columns=, else every key of every object), kept
        // when some object carries them: a column none carries is left to
        // the table, which fills it as its own (generated columns too).
        std::vector<std::string> named;
        if (request.params.columns) {
            named = *request.params.columns;
        } else {
            std::set<std::string> seen;
            for (const auto& row : rows)
                for (const auto& [key, _] : row.items())
                    if (seen.insert(key).second)
                        named.push_back(key);
        }
        if (auto e = checkColumns(table, named))
            return *e;
        std::vector<std::string> columns;
        std::string list, cells, defaults;
        for (const auto& name : named) {
            std::size_t carried = 0;
            for (const auto& row : rows)
                carried += row.contains(name) ? 1 : 0;
            if (carried == 0 || std::find(columns.begin(), columns.end(), name) != columns.end())
                continue;
            const db::Column& column = *table.column(name);
            // missing=default draws each inserted column's default for every row, as the dialect
            // does, whether the row gives the value or not (an identity's sequence advances per row).
            std::string drawn;
            if (request.missingDefault && !column.defaultExpr.empty()) {
                drawn = "_d" + std::to_string(columns.size());
                defaults += ", (" + column.defaultExpr + ")::" + column.type + " AS " + drawn;
            }
            columns.push_back(name);
            list += (list.empty() ? "" : ", ") + quoteIdent(name);
            cells += (cells.empty() ? "" : ", ") + insertedCell(column, carried == rows.size(), drawn, sql);
        }
        if (columns.empty())
            return errors::invalidBody("Empty or invalid json");
        std::string source = "json_array_elements(" + sql.bind(rows.dump()) + "::json) WITH ORDINALITY";
        // Defaults drawn for every row are drawn once per element, in order, in a subquery kept
        // apart (OFFSET 0) so that the planner neither folds them into the CASE that picks them
        // nor leaves one out.
        std::string elements = defaults.empty() ? source + " AS _j(v, n)"
                                                : "(SELECT _e.v, _e.n" + defaults + " FROM " + source +
                                                      " AS _e(v, n) ORDER BY _e.n OFFSET 0) AS _j";
        statement = "INSERT INTO " + qualified(table) + " AS _t (" + list + ") SELECT " + cells + " FROM " +
                    elements + " CROSS JOIN LATERAL json_populate_record(NULL::" + qualified(table) +
                    ", _j.v) AS _p ORDER BY _j.n";
        if (!request.params.onConflict.empty() && request.resolution == Resolution::None)
            return errors::notSupported("on_conflict without a resolution",
                                        "Add Prefer: resolution=merge-duplicates or "
                                        "resolution=ignore-duplicates, or leave on_conflict out.");
        if (request.resolution != Resolution::None) {
            std::vector<std::string> conflict =
                request.params.onConflict.empty() ? table.primaryKey : request.params.onConflict;
            if (auto e = checkColumns(table, conflict))
                return *e;
            if (!namesUniqueKey(table, conflict))
                return errors::badQueryParam(
                    request.params.onConflict.empty()
                        ? "\"" + table.name + " has no primary key to resolve conflicts on\""
                        : "\"on_conflict names no unique key of " + table.name + "\"",
                    "Name exactly the columns of its primary key or of one unique constraint in "
                    "on_conflict.");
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
            // The columns written: those columns= lists that the body carries (its other keys are
            // not written), else every key of the body.
            std::vector<std::string> columns;
            if (request.params.columns) {
                if (auto e = checkColumns(table, *request.params.columns))
                    return *e;
                for (const auto& c : *request.params.columns)
                    if (request.body.contains(c) &&
                        std::find(columns.begin(), columns.end(), c) == columns.end())
                        columns.push_back(c);
            } else {
                for (const auto& [key, _] : request.body.items())
                    columns.push_back(key);
            }
            if (auto e = checkColumns(table, columns))
                return *e;
            if (columns.empty())
                return errors::invalidBody("Empty or invalid json");
            std::string sets;
            for (const auto& c : columns)
                sets += (sets.empty() ? "" : ", ") + quoteIdent(c) + " = _p." + quoteIdent(c);
            std::string payload = sql.bind(request.body.dump());
            auto w = mutationWhere(schema, table, request.params, sql);
            if (auto* e = std::get_if<ApiError>(&w))
                return *e;
            statement = "UPDATE " + qualified(table) + " AS _t SET " + sets +
                        " FROM json_populate_record(NULL::" + qualified(table) + ", " + payload +
                        "::json) AS _p WHERE " + std::get<std::string>(w);
        } else {
            auto w = mutationWhere(schema, table, request.params, sql);
            if (auto* e = std::get_if<ApiError>(&w))
                return *e;
            statement = "DELETE FROM " + qualified(table) + " AS _t WHERE " + std::get<std::string>(w);
        }
    }
    BuiltQuery built;
    // A merging insert tells inserted rows from merged ones (the answer's status says which happened).
    bool merging = request.kind == MutationKind::Insert && request.resolution == Resolution::MergeDuplicates;
    std::string inserted = merging ? ", NULL::bigint, (SELECT count(*) FROM _m WHERE _m._inserted)" : "";
    if (!request.returnRows) {
        // No RETURNING of the row: a row the caller may write but not read must still be writable.
        if (merging)
            statement = "WITH _m AS (" + statement +
                        " RETURNING (_t.xmax = 0) AS _inserted) SELECT NULL::text, "
                        "count(*)" +
                        inserted + " FROM _m";
        built.main = {statement, sql.params};
        built.reportsInserted = merging;
        return built;
    }
    statement += merging ? " RETURNING _t.*, (_t.xmax = 0) AS _inserted" : " RETURNING _t.*";
    auto body = bodySelect(schema, table, request.params, "_m", sql, false, std::nullopt, std::nullopt, false,
                           request.aggregates, inserted);
    built.reportsInserted = merging;
    if (auto* e = std::get_if<ApiError>(&body))
        return *e;
    built.main = {"WITH _m AS (" + statement + ") " + std::get<std::string>(body), sql.params};
    return built;
}

namespace {

// One argument's bound value: a JSON string as its text (unless the parameter is JSON), an array as
// an array literal for an array parameter, anything else as its JSON text.
db::Param argumentParam(const json& value, const std::string& type) {
    bool jsonType = type == "json" || type == "jsonb";
    if (value.is_null())
        return std::nullopt;
    if (value.is_string() && !jsonType)
        return value.get<std::string>();
    if (value.is_array() && type.size() > 2 && type.substr(type.size() - 2) == "[]") {
        std::vector<std::string> items;
        for (const auto& v : value)
            items.push_back(v.is_string() ? v.get<std::string>() : v.dump());
        return arrayLiteral(items);
    }
    return value.dump();
}

std::string hexBytes(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

} // namespace

BuildOutcome buildCall(const db::SchemaCache& schema, const CallRequest& request) {
    const auto& f = *request.function;
    SqlBuilder sql;
    std::string args;
    std::vector<std::string> given;
    for (const auto& [key, _] : request.args.items())
        given.push_back(key); // items() iterates sorted
    // The caller chose the function by these names; a guard against a call it does not take.
    auto notTaken = [&] {
        return errors::unknownFunction(f.schema, f.name, given, errors::CallArguments::Json);
    };
    if (f.takesWholeBody()) {
        // Its one argument is the body whole (or, on GET, the value of the empty key); without
        // either, its default.
        const auto& type = f.args.front().type;
        if (request.body && request.rawBody) {
            // Raw bytes travel hex-encoded: a NUL byte or broken UTF-8 meets the database's own check.
            std::string param = sql.bind(hexBytes(*request.body));
            args = type == "bytea" ? "decode(" + param + ", 'hex')"
                                   : "convert_from(decode(" + param + ", 'hex'), 'UTF8')::" + type;
        } else if (request.body) {
            args = sql.bind(*request.body) + "::" + type;
        } else if (request.args.contains("")) {
            args = sql.bind(argumentParam(request.args[""], type)) + "::" + type;
        } else if (f.requiredCount() > 0) {
            return notTaken();
        }
    } else {
        std::set<std::string> named;
        for (const auto& [key, value] : request.args.items()) {
            auto it = std::find_if(f.args.begin(), f.args.end(),
                                   [&](const db::FunctionArg& a) { return a.name == key; });
            if (key.empty() || it == f.args.end())
                return notTaken();
            named.insert(key);
            args += (args.empty() ? "" : ", ") + quoteIdent(key) + " => " +
                    sql.bind(argumentParam(value, it->type)) + "::" + it->type;
        }
        // Every argument without a default must be given.
        for (std::size_t i = 0; i < f.requiredCount(); ++i)
            if (!named.count(f.args[i].name))
                return notTaken();
    }
    std::string call = quoteIdent(f.schema) + "." + quoteIdent(f.name) + "(" + args + ")";
    const auto& p = request.params;
    bool shaped = !p.select.empty() || !p.where.empty() || !p.order.empty() || !p.embedded.empty();
    // A single value or row may be counted (it is one), not paged.
    bool paged = p.limit || p.offset || (request.wantCount && f.returnsSet);
    bool rows = !f.returnsVoid && !f.returnsScalar && !f.resultColumns.empty();
    // Every row the function answered, before the filters and paging choose those answered.
    static const std::string kReached = ", (SELECT count(*) FROM _s)";
    bool reached = false;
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
        auto body = bodySelect(schema, *table, p, "_s", sql, true, p.limit, p.offset, request.wantCount,
                               request.aggregates, (request.wantCount ? "" : ", NULL::bigint") + kReached);
        if (auto* e = std::get_if<ApiError>(&body))
            return *e;
        text = "WITH _s AS MATERIALIZED (SELECT * FROM " + call + ") " + std::get<std::string>(body);
        reached = true;
    } else if (shaped || (paged && !(f.returnsSet && f.returnsScalar))) {
        return errors::notSupported("Selecting, filtering, ordering or paging the result of " + f.name +
                                        " (it answers no rows with named columns)",
                                    "Call it without select, filters, order, limit or a count.");
    } else if (f.returnsVoid) {
        text = "SELECT 'null'::text, 0 FROM (SELECT " + call + ") _v";
    } else if (f.returnsSet && f.returnsScalar) {
        std::string total = request.wantCount ? ", (SELECT count(*) FROM _s)" : ", NULL::bigint";
        text = "WITH _s AS MATERIALIZED (SELECT _v FROM " + call +
               " AS _v) SELECT coalesce(json_agg(_w._v), '[]')::text, count(*)" + total + kReached +
               " FROM (SELECT _v FROM _s" + paging(p.limit, p.offset, sql) + ") _w";
        reached = true;
    } else if (f.returnsSet) {
        text = "SELECT coalesce(json_agg(_r), '[]')::text, count(*) FROM (SELECT * FROM " + call + ") _r";
    } else if (f.returnsScalar) {
        text = "SELECT to_json(" + call + ")::text, 1";
    } else {
        text = "SELECT to_json(_r)::text, 1 FROM " + call + " AS _r";
    }
    BuiltQuery built;
    built.main = {text, sql.params};
    built.reportsReached = reached;
    return built;
}

} // namespace tv::rest
