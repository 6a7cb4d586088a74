/*
 * Reads the tables, keys, views and functions of a list of PostgreSQL schemas from the system
 * catalogue into maps keyed by (schema, name), and answers lookups from those maps. load runs four
 * queries on one connection, and their order matters: column rows create the tables, key rows
 * attach to tables already found, and the view step copies keys that must be in place by then.
 * Results gather in local maps and reach the members only at the end, so a failed load leaves the
 * earlier contents. Lookups return pointers into the members, so they must not be kept across a
 * load.
 */
#include "db/SchemaCache.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <set>
#include <sstream>

#include "db/Pool.h"

namespace tv::db {

const Column* Table::column(const std::string& wanted) const {
    for (const auto& c : columns)
        if (c.name == wanted)
            return &c;
    return nullptr;
}

// A key counts when each of its columns is among the wanted ones. With a key (id), {id, name} is
// unique; with a key (a, b), {a} alone is not, since two rows may share a and differ in b.
bool Table::isUnique(const std::vector<std::string>& wanted) const {
    auto covers = [&](const std::vector<std::string>& key) {
        // all_of is true for an empty range, so without the empty test a table with no primary key
        // would count as unique on any columns.
        return !key.empty() && std::all_of(key.begin(), key.end(), [&](const std::string& c) {
            return std::find(wanted.begin(), wanted.end(), c) != wanted.end();
        });
    };
    return covers(primaryKey) || std::any_of(uniqueKeys.begin(), uniqueKeys.end(), covers);
}

std::vector<const Table*> SchemaCache::tables(const std::string& schema) const {
    std::vector<const Table*> out;
    // Pairs order by schema first and the empty string sorts before any name, so this starts at
    // the schema's first table and stops at the next schema. The result is sorted by name.
    for (auto it = tables_.lower_bound({schema, ""}); it != tables_.end() && it->first.first == schema; ++it)
        out.push_back(&it->second);
    return out;
}

void SchemaCache::add(Table table) {
    auto key = std::make_pair(table.schema, table.name);
    tables_[key] = std::move(table);
}
void SchemaCache::add(Function function) {
    // Same test as in load, so that rowFunction also finds functions added by hand. The copy has
    // to be taken before the function is moved into functions_ below.
    if (function.args.size() == 1 && !function.resultTable.empty())
        rowFunctions_.push_back(function);
    auto key = std::make_pair(function.schema, function.name);
    functions_[key].push_back(std::move(function));
}

const Table* SchemaCache::table(const std::string& schema, const std::string& name) const {
    auto it = tables_.find({schema, name});
    return it == tables_.end() ? nullptr : &it->second;
}

namespace {

// Whether a function's one parameter is a row of the table (its type named plainly or schema-qualified).
bool takesRowOf(const Function& f, const Table& of) {
    if (f.args.size() != 1)
        return false;
    // format_type prints the schema only when the type is not on the search path, so for
    // public.users both "users" and "public.users" match. The schema test keeps a plain "users"
    // from matching another schema's table.
    const auto& type = f.args.front().type;
    return f.schema == of.schema && (type == of.name || type == of.schema + "." + of.name);
}

} // namespace

const Function* SchemaCache::rowFunction(const Table& of, const std::string& name) const {
    for (const auto& f : rowFunctions_)
        if (f.name == name && takesRowOf(f, of))
            return &f;
    return nullptr;
}

std::vector<const Function*> SchemaCache::functions(const std::string& schema,
                                                    const std::string& name) const {
    std::vector<const Function*> out;
    if (auto it = functions_.find({schema, name}); it != functions_.end())
        for (const auto& f : it->second)
            out.push_back(&f);
    return out;
}

std::vector<std::string> SchemaCache::callableFunctionNames(const std::string& schema) const {
    std::vector<std::string> out;
    for (auto it = functions_.lower_bound({schema, ""}); it != functions_.end() && it->first.first == schema;
         ++it)
        if (std::any_of(it->second.begin(), it->second.end(), [](const Function& f) { return f.callable; }))
            out.push_back(it->first.second);
    return out;
}

const Function* SchemaCache::computedField(const Table& of, const std::string& name) const {
    // A loaded void function already has returnsScalar false, its type being a pseudo-type. The
    // separate void test matters for functions given to add, where returnsScalar starts as true.
    for (const Function* f : functions(of.schema, name))
        if (takesRowOf(*f, of) && !f->returnsSet && !f->returnsVoid && f->returnsScalar)
            return f;
    return nullptr;
}

std::size_t SchemaCache::functionCount() const {
    std::size_t n = 0;
    for (const auto& [_, overloads] : functions_)
        n += overloads.size();
    return n;
}

namespace {

// Parses a PostgreSQL text array literal of simple (unquoted or quoted) items.
std::vector<std::string> parseTextArray(const std::string& literal) {
    std::vector<std::string> out;
    if (literal.size() < 2)
        return out;
    std::string item;
    // any records that an item was begun even if it is still empty, which tells {""} (one empty
    // item) from {} (none).
    bool quoted = false, any = false;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        char c = literal[i];
        if (quoted) {
            if (c == '\\' && i + 2 < literal.size())
                item.push_back(literal[++i]);
            else if (c == '"')
                quoted = false;
            else
                item.push_back(c);
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            out.push_back(item);
            item.clear();
        } else {
            item.push_back(c);
            any = true;
        }
    }
    // A comma closes the item before it, so the last item is still pending here: {a,b} stores a at
    // the comma and b now.
    if (any || !out.empty())
        out.push_back(item);
    return out;
}

// Whether /rpc can call a function of these parameters: arguments are passed by name, so every
// parameter is named, save one whose argument is the request body whole (the first parameter
// being of a type a body can be).
bool isCallable(const std::vector<FunctionArg>& args) {
    auto unnamed =
        std::count_if(args.begin(), args.end(), [](const FunctionArg& a) { return a.name.empty(); });
    if (unnamed == 0)
        return true;
    // A lone (jsonb) passes and a lone (integer) does not. Two unnamed parameters fail whatever
    // their types, as one body can fill only one.
    static const std::set<std::string> bodyTypes{"bytea", "json", "jsonb", "text", "xml"};
    return unnamed == 1 && bodyTypes.count(args.front().type) > 0;
}

} // namespace

std::optional<std::string> SchemaCache::load(const std::string& uri,
                                             const std::vector<std::string>& schemas) {
    auto connected = connectOnce(uri);
    if (auto* e = std::get_if<PgError>(&connected))
        return e->message;
    PGconn* c = std::get<ConnPtr>(connected).get();
    // The schema names travel as one bound value, never as SQL text; a
    // listed name cannot hold a comma (the setting is split at commas).
    std::string schemaList;
    for (const auto& name : schemas)
        schemaList += (schemaList.empty() ? "" : ",") + name;
    // Runs one statement with the schema list as $1 and gives the rows or the error text. The
    // final 0 asks for text results, so booleans arrive as t or f; PQgetvalue gives an empty
    // string for an SQL NULL.
    auto query = [&](const char* sql) -> std::variant<ResultPtr, std::string> {
        const char* values[] = {schemaList.c_str()};
        ResultPtr r(PQexecParams(c, sql, 1, nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            return std::string(PQresultErrorMessage(r.get()));
        return r;
    };
    using Key = std::pair<std::string, std::string>;

    // One row per column, in declaration order, of tables, partitioned tables, views and
    // materialized views. The join on attgenerated = '' leaves a generated column without a
    // default expression. A relation with no columns yields no row and so does not enter the
    // cache.
    auto columns =
        query("SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), t.typcategory, c.relkind, "
              // An identity column's default is its own sequence's next value.
              " CASE WHEN a.attidentity <> '' THEN (SELECT format('nextval(%L::regclass)', "
              "   format('%I.%I', sn.nspname, s.relname)) "
              "   FROM pg_depend dep JOIN pg_class s ON s.oid = dep.objid AND s.relkind = 'S' "
              "   JOIN pg_namespace sn ON sn.oid = s.relnamespace WHERE dep.classid = 'pg_class'::regclass "
              "   AND dep.refobjid = c.oid AND dep.refobjsubid = a.attnum AND dep.deptype = 'i') "
              " ELSE coalesce(pg_get_expr(d.adbin, d.adrelid), '') END, n.nspname "
              "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
              "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
              "JOIN pg_type t ON t.oid = a.atttypid "
              "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum AND a.attgenerated = '' "
              "WHERE n.nspname = ANY(string_to_array($1, ',')) AND c.relkind IN ('r', 'v', 'p', 'm') "
              "ORDER BY n.nspname, c.relname, a.attnum");
    if (auto* e = std::get_if<std::string>(&columns))
        return *e;
    std::map<Key, Table> tables;
    {
        PGresult* r = std::get<ResultPtr>(columns).get();
        for (int i = 0; i < PQntuples(r); ++i) {
            auto& t = tables[{PQgetvalue(r, i, 6), PQgetvalue(r, i, 0)}];
            t.name = PQgetvalue(r, i, 0);
            t.schema = PQgetvalue(r, i, 6);
            // Kind m is a materialized view, which takes no inserts but stores rows; kind v is a
            // plain view, marked insertable but without row addresses.
            t.insertable = std::string(PQgetvalue(r, i, 4)) != "m";
            t.hasRowAddress = std::string(PQgetvalue(r, i, 4)) != "v";
            Column col;
            col.name = PQgetvalue(r, i, 1);
            col.type = PQgetvalue(r, i, 2);
            // A prefix test, so "timestamp(3) without time zone" passes, and so does an array such
            // as "timestamp with time zone[]", which then has isArray set as well.
            col.isTimestamp = col.type.rfind("timestamp", 0) == 0;
            col.isArray = std::string(PQgetvalue(r, i, 3)) == "A";
            col.defaultExpr = PQgetvalue(r, i, 5);
            t.columns.push_back(col);
        }
    }

    // Rows are of kind p, f or u. A foreign key is kept only when its target is in the same
    // schema, since targetTable holds a bare name. The u rows include the index behind a primary
    // key, whose columns thus appear in uniqueKeys too. The indnkeyatts bound drops INCLUDE
    // columns, which do not count for uniqueness. Column lists keep key order, which pairs columns
    // with targetColumns by position.
    auto keys = query(
        "SELECT cl.relname, con.contype, con.conname, "
        " array_to_string(ARRAY(SELECT a.attname FROM unnest(con.conkey) WITH ORDINALITY k(n, o) "
        "   JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.n ORDER BY k.o), ','), "
        " coalesce(ft.relname, ''), "
        " coalesce(array_to_string(ARRAY(SELECT a.attname FROM unnest(con.confkey) WITH ORDINALITY k(n, o) "
        "   JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.n ORDER BY k.o), ','), ''), "
        " n.nspname "
        "FROM pg_constraint con JOIN pg_class cl ON cl.oid = con.conrelid "
        "JOIN pg_namespace n ON n.oid = cl.relnamespace LEFT JOIN pg_class ft ON ft.oid = con.confrelid "
        "LEFT JOIN pg_namespace fn ON fn.oid = ft.relnamespace "
        "WHERE n.nspname = ANY(string_to_array($1, ',')) AND con.contype IN ('p', 'f') "
        " AND (con.contype = 'p' OR fn.nspname = n.nspname) "
        "UNION ALL "
        // Unique indexes without a predicate or expression make their columns unique (one-to-one keys).
        "SELECT cl.relname, 'u', ic.relname, "
        " array_to_string(ARRAY(SELECT a.attname FROM unnest(i.indkey::int2[]) WITH ORDINALITY k(n, o) "
        "   JOIN pg_attribute a ON a.attrelid = cl.oid AND a.attnum = k.n WHERE k.o <= i.indnkeyatts "
        "   ORDER BY k.o), ','), '', '', "
        " n.nspname "
        "FROM pg_index i JOIN pg_class cl ON cl.oid = i.indrelid JOIN pg_class ic ON ic.oid = i.indexrelid "
        "JOIN pg_namespace n ON n.oid = cl.relnamespace "
        "WHERE n.nspname = ANY(string_to_array($1, ',')) AND i.indisunique AND i.indpred IS NULL "
        " AND i.indexprs IS NULL "
        "ORDER BY 1, 3");
    if (auto* e = std::get_if<std::string>(&keys))
        return *e;
    {
        PGresult* r = std::get<ResultPtr>(keys).get();
        for (int i = 0; i < PQntuples(r); ++i) {
            auto it = tables.find({PQgetvalue(r, i, 6), PQgetvalue(r, i, 0)});
            if (it == tables.end())
                continue;
            std::string kind = PQgetvalue(r, i, 1);
            auto split = [](const std::string& text) {
                std::vector<std::string> parts;
                std::stringstream s(text);
                std::string part;
                while (std::getline(s, part, ','))
                    parts.push_back(part);
                return parts;
            };
            auto cols = split(PQgetvalue(r, i, 3));
            if (kind == "p")
                it->second.primaryKey = cols;
            else if (kind == "u")
                it->second.uniqueKeys.push_back(cols);
            else
                it->second.foreignKeys.push_back(
                    {PQgetvalue(r, i, 2), cols, PQgetvalue(r, i, 4), split(PQgetvalue(r, i, 5))});
        }
    }

    // Views of a single table carry its keys: a view column named like a
    // column of the table it reads stands for that column, and a key whose
    // columns all stand in the view relates the view as it relates the table.
    auto viewColumns =
        query("WITH v AS (SELECT r.ev_class AS view, min(d.refobjid) AS base FROM pg_rewrite r "
              "  JOIN pg_depend d ON d.classid = 'pg_rewrite'::regclass AND d.objid = r.oid "
              "   AND d.refclassid = 'pg_class'::regclass AND d.refobjid <> r.ev_class AND d.refobjsubid > 0 "
              "  GROUP BY r.ev_class HAVING count(DISTINCT d.refobjid) = 1) "
              "SELECT vn.nspname, vc.relname, bc.relname, a.attname "
              "FROM v JOIN pg_class vc ON vc.oid = v.view AND vc.relkind IN ('v', 'm') "
              "JOIN pg_class bc ON bc.oid = v.base AND bc.relkind IN ('r', 'p') AND bc.relnamespace = "
              "vc.relnamespace "
              "JOIN pg_namespace vn ON vn.oid = vc.relnamespace "
              "JOIN pg_depend d ON d.refobjid = v.base AND d.refclassid = 'pg_class'::regclass AND "
              "d.refobjsubid > 0 "
              " AND d.classid = 'pg_rewrite'::regclass AND d.objid IN (SELECT oid FROM pg_rewrite WHERE "
              "ev_class = v.view) "
              "JOIN pg_attribute a ON a.attrelid = v.base AND a.attnum = d.refobjsubid "
              "JOIN pg_attribute va ON va.attrelid = v.view AND va.attname = a.attname AND va.attnum > 0 "
              "WHERE vn.nspname = ANY(string_to_array($1, ',')) ORDER BY 1, 2, 4");
    if (auto* e = std::get_if<std::string>(&viewColumns))
        return *e;
    {
        // (schema, view) → (table, the columns standing for the table's)
        std::map<Key, std::pair<std::string, std::vector<std::string>>> views;
        PGresult* r = std::get<ResultPtr>(viewColumns).get();
        for (int i = 0; i < PQntuples(r); ++i) {
            // The query admits only views that read columns of a single relation, so a view's rows
            // all name the same table. Columns match by name: in SELECT id, owner_id AS owner FROM
            // items, id stands for the table's column but owner does not.
            auto& v = views[{PQgetvalue(r, i, 0), PQgetvalue(r, i, 1)}];
            v.first = PQgetvalue(r, i, 2);
            v.second.push_back(PQgetvalue(r, i, 3));
        }
        auto within = [](const std::vector<std::string>& columns, const std::vector<std::string>& shown) {
            return !columns.empty() && std::all_of(columns.begin(), columns.end(), [&](const std::string& c) {
                return std::find(shown.begin(), shown.end(), c) != shown.end();
            });
        };
        // New keys towards views are set aside, because they belong in the foreignKeys vectors
        // that the loop below is walking; a push_back there could reallocate a vector in the
        // middle of its own iteration.
        std::vector<std::pair<Key, ForeignKey>> pointingAtViews;
        for (const auto& [viewKey, source] : views) {
            auto view = tables.find(viewKey);
            auto base = tables.find({viewKey.first, source.first});
            if (view == tables.end() || base == tables.end())
                continue;
            const auto& shown = source.second;
            // The whole key must be shown: with a key (order_id, line), a view showing only
            // order_id gets no primary key, as order_id alone may repeat.
            if (within(base->second.primaryKey, shown))
                view->second.primaryKey = base->second.primaryKey;
            for (const auto& unique : base->second.uniqueKeys)
                if (within(unique, shown))
                    view->second.uniqueKeys.push_back(unique);
            // fk is a copy, so marking it throughView leaves the base table's own key unmarked.
            // Its target stays: the view refers to the same table as its base does.
            for (auto fk : base->second.foreignKeys)
                if (!fk.throughView && within(fk.columns, shown)) {
                    fk.throughView = true;
                    view->second.foreignKeys.push_back(fk);
                }
            // The other direction: a key from orders.user_id to users(id) gains a twin pointing at
            // a view of users that shows id. Keys already marked throughView are passed over;
            // otherwise a view handled earlier would yield view-to-view keys and one handled later
            // would not.
            for (const auto& [otherKey, other] : tables)
                if (otherKey.first == viewKey.first)
                    for (auto fk : other.foreignKeys)
                        if (!fk.throughView && fk.targetTable == source.first &&
                            within(fk.targetColumns, shown)) {
                            fk.targetTable = viewKey.second;
                            fk.throughView = true;
                            pointingAtViews.emplace_back(otherKey, fk);
                        }
        }
        for (auto& [key, fk] : pointingAtViews)
            tables[key].foreignKeys.push_back(std::move(fk));
    }

    // prokind 'f' leaves out procedures, aggregates and window functions. The parameter arrays
    // travel as array text for parseTextArray, the result columns as JSON. Sorting by oid within a
    // name fixes the order in which overloads are stored and tried.
    auto functions = query(
        "SELECT p.proname, p.proretset, p.provolatile, p.prorettype = 'void'::regtype, p.pronargdefaults, "
        " ARRAY(SELECT format_type(x, NULL) FROM unnest(p.proargtypes) WITH ORDINALITY u(x, n) ORDER BY "
        "n)::text, "
        " coalesce(p.proargnames, ARRAY[]::text[])::text, coalesce(p.proargmodes::text[], "
        "ARRAY[]::text[])::text, "
        " (SELECT t.typtype FROM pg_type t WHERE t.oid = p.prorettype), n.nspname, "
        // The named columns of a row result: a composite type's attributes, or the OUT/TABLE parameters.
        " coalesce((SELECT json_agg(json_build_array(a.attname, format_type(a.atttypid, a.atttypmod), "
        "   at.typcategory) ORDER BY a.attnum) FROM pg_type t "
        "   JOIN pg_attribute a ON a.attrelid = t.typrelid AND a.attnum > 0 AND NOT a.attisdropped "
        "   JOIN pg_type at ON at.oid = a.atttypid WHERE t.oid = p.prorettype AND t.typrelid <> 0), "
        "  (SELECT json_agg(json_build_array(u.name, format_type(u.ty, NULL), ut.typcategory) ORDER BY u.o) "
        "   FROM unnest(p.proargnames, p.proallargtypes, p.proargmodes) WITH ORDINALITY u(name, ty, mode, o) "
        "   JOIN pg_type ut ON ut.oid = u.ty WHERE u.mode IN ('o', 'b', 't')), '[]')::text, "
        " coalesce((SELECT c.relname FROM pg_type t JOIN pg_class c ON c.oid = t.typrelid "
        "   WHERE t.oid = p.prorettype AND c.relnamespace = p.pronamespace AND c.relkind IN ('r', 'v', 'p', "
        "'m')), ''), p.prorows "
        "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = ANY(string_to_array($1, ',')) AND p.prokind = 'f' ORDER BY n.nspname, p.proname, "
        "p.oid");
    if (auto* e = std::get_if<std::string>(&functions))
        return *e;
    std::map<Key, std::vector<Function>> funcs;
    std::vector<Function> rowFns;
    {
        PGresult* r = std::get<ResultPtr>(functions).get();
        for (int i = 0; i < PQntuples(r); ++i) {
            Function f;
            f.name = PQgetvalue(r, i, 0);
            f.schema = PQgetvalue(r, i, 9);
            // The false argument turns parse exceptions off: unreadable text gives a discarded
            // value, which the is_array test skips. Each entry is [name, type, category].
            for (const auto& col : nlohmann::json::parse(PQgetvalue(r, i, 10), nullptr, false)) {
                if (!col.is_array() || col.size() != 3)
                    continue;
                Column c;
                c.name = col[0].get<std::string>();
                c.type = col[1].get<std::string>();
                c.isTimestamp = c.type.rfind("timestamp", 0) == 0;
                c.isArray = col[2].get<std::string>() == "A";
                f.resultColumns.push_back(c);
            }
            f.resultTable = PQgetvalue(r, i, 11);
            f.rowsEstimate = std::atof(PQgetvalue(r, i, 12));
            f.returnsSet = std::string(PQgetvalue(r, i, 1)) == "t";
            f.isVolatile = std::string(PQgetvalue(r, i, 2)) == "v";
            f.returnsVoid = std::string(PQgetvalue(r, i, 3)) == "t";
            f.defaultCount = std::atoi(PQgetvalue(r, i, 4));
            std::string typtype = PQgetvalue(r, i, 8);
            // These are base, domain, enum, range and multirange types; composites and
            // pseudo-types such as record are not scalar. A function with a single OUT integer
            // returns integer, so it is scalar although resultColumns names that parameter.
            f.returnsScalar =
                typtype == "b" || typtype == "d" || typtype == "e" || typtype == "r" || typtype == "m";
            auto types = parseTextArray(PQgetvalue(r, i, 5));
            auto names = parseTextArray(PQgetvalue(r, i, 6));
            auto modes = parseTextArray(PQgetvalue(r, i, 7));
            std::size_t typeIndex = 0;
            // a counts parameters of all modes, typeIndex only the input types. For f(x integer,
            // OUT y text, z date) the names are {x, y, z}, the modes {i, o, i} and the types
            // {integer, date}: x takes integer, y is skipped without using up a type, z takes
            // date. With no names stored, the loop runs until the types are used up.
            for (std::size_t a = 0; a < names.size() || (names.empty() && typeIndex < types.size()); ++a) {
                // proargmodes is null when every parameter is IN, so a missing mode reads as i.
                // INOUT (b) and VARIADIC (v) parameters take arguments as well.
                std::string mode = a < modes.size() ? modes[a] : "i";
                if (mode != "i" && mode != "b" && mode != "v")
                    continue;
                if (typeIndex >= types.size())
                    break;
                f.args.push_back({a < names.size() ? names[a] : "", types[typeIndex++]});
                if (names.empty() && typeIndex >= types.size())
                    break;
            }
            f.callable = isCallable(f.args);
            // A function of one table's row answering rows of a table relates the two tables;
            // such functions may share a name, one per table they take.
            if (f.args.size() == 1 && !f.resultTable.empty())
                rowFns.push_back(f);
            funcs[{f.schema, f.name}].push_back(std::move(f));
        }
    }
    // Reached only when the four queries succeeded. The old contents are replaced, not merged,
    // including anything given to add.
    tables_ = std::move(tables);
    functions_ = std::move(funcs);
    rowFunctions_ = std::move(rowFns);
    return std::nullopt;
}

} // namespace tv::db
