#include "db/SchemaCache.h"

#include <sstream>

#include "db/Pool.h"

namespace tv::db {

const Column* Table::column(const std::string& wanted) const {
    for (const auto& c : columns)
        if (c.name == wanted)
            return &c;
    return nullptr;
}

void SchemaCache::add(Table table) {
    tables_[table.name] = std::move(table);
}
void SchemaCache::add(Function function) {
    functions_[function.name] = std::move(function);
}

const Table* SchemaCache::table(const std::string& name) const {
    auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : &it->second;
}

const Function* SchemaCache::function(const std::string& name) const {
    auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : &it->second;
}

namespace {

// Parses a PostgreSQL text array literal of simple (unquoted or quoted) items.
std::vector<std::string> parseTextArray(const std::string& literal) {
    std::vector<std::string> out;
    if (literal.size() < 2)
        return out;
    std::string item;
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
    if (any || !out.empty())
        out.push_back(item);
    return out;
}

} // namespace

std::optional<std::string> SchemaCache::load(const std::string& uri) {
    auto connected = connectOnce(uri);
    if (auto* e = std::get_if<PgError>(&connected))
        return e->message;
    PGconn* c = std::get<ConnPtr>(connected).get();
    auto query = [&](const char* sql) -> std::variant<ResultPtr, std::string> {
        ResultPtr r(PQexec(c, sql));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            return std::string(PQresultErrorMessage(r.get()));
        return r;
    };

    auto columns = query(
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), t.typcategory, c.relkind, "
        " coalesce(pg_get_expr(d.adbin, d.adrelid), '') "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "JOIN pg_type t ON t.oid = a.atttypid "
        "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum AND a.attgenerated = '' "
        "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'p', 'm') ORDER BY c.relname, a.attnum");
    if (auto* e = std::get_if<std::string>(&columns))
        return *e;
    std::map<std::string, Table> tables;
    {
        PGresult* r = std::get<ResultPtr>(columns).get();
        for (int i = 0; i < PQntuples(r); ++i) {
            auto& t = tables[PQgetvalue(r, i, 0)];
            t.name = PQgetvalue(r, i, 0);
            t.insertable = std::string(PQgetvalue(r, i, 4)) != "m";
            Column col;
            col.name = PQgetvalue(r, i, 1);
            col.type = PQgetvalue(r, i, 2);
            col.isTimestamp = col.type.rfind("timestamp", 0) == 0;
            col.isArray = std::string(PQgetvalue(r, i, 3)) == "A";
            col.defaultExpr = PQgetvalue(r, i, 5);
            t.columns.push_back(col);
        }
    }

    auto keys = query(
        "SELECT cl.relname, con.contype, con.conname, "
        " array_to_string(ARRAY(SELECT a.attname FROM unnest(con.conkey) WITH ORDINALITY k(n, o) "
        "   JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.n ORDER BY k.o), ','), "
        " coalesce(ft.relname, ''), "
        " coalesce(array_to_string(ARRAY(SELECT a.attname FROM unnest(con.confkey) WITH ORDINALITY k(n, o) "
        "   JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.n ORDER BY k.o), ','), '') "
        "FROM pg_constraint con JOIN pg_class cl ON cl.oid = con.conrelid "
        "JOIN pg_namespace n ON n.oid = cl.relnamespace LEFT JOIN pg_class ft ON ft.oid = con.confrelid "
        "LEFT JOIN pg_namespace fn ON fn.oid = ft.relnamespace "
        "WHERE n.nspname = 'public' AND con.contype IN ('p', 'f') AND (con.contype = 'p' OR fn.nspname = "
        "'public') "
        "ORDER BY cl.relname, con.conname");
    if (auto* e = std::get_if<std::string>(&keys))
        return *e;
    {
        PGresult* r = std::get<ResultPtr>(keys).get();
        for (int i = 0; i < PQntuples(r); ++i) {
            auto it = tables.find(PQgetvalue(r, i, 0));
            if (it == tables.end())
                continue;
            std::string kind = PQgetvalue(r, i, 1);
            std::string cols = PQgetvalue(r, i, 3);
            if (kind == "p") {
                std::stringstream s(cols);
                std::string part;
                while (std::getline(s, part, ','))
                    it->second.primaryKey.push_back(part);
            } else if (cols.find(',') == std::string::npos) {
                it->second.foreignKeys.push_back(
                    {PQgetvalue(r, i, 2), cols, PQgetvalue(r, i, 4), PQgetvalue(r, i, 5)});
            }
        }
    }

    auto functions = query(
        "SELECT p.proname, p.proretset, p.provolatile, p.prorettype = 'void'::regtype, p.pronargdefaults, "
        " ARRAY(SELECT format_type(x, NULL) FROM unnest(p.proargtypes) WITH ORDINALITY u(x, n) ORDER BY "
        "n)::text, "
        " coalesce(p.proargnames, ARRAY[]::text[])::text, coalesce(p.proargmodes::text[], "
        "ARRAY[]::text[])::text, "
        " (SELECT t.typtype FROM pg_type t WHERE t.oid = p.prorettype) "
        "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = 'public' AND p.prokind = 'f' ORDER BY p.proname");
    if (auto* e = std::get_if<std::string>(&functions))
        return *e;
    std::map<std::string, Function> funcs;
    {
        PGresult* r = std::get<ResultPtr>(functions).get();
        for (int i = 0; i < PQntuples(r); ++i) {
            Function f;
            f.name = PQgetvalue(r, i, 0);
            f.returnsSet = std::string(PQgetvalue(r, i, 1)) == "t";
            f.isVolatile = std::string(PQgetvalue(r, i, 2)) == "v";
            f.returnsVoid = std::string(PQgetvalue(r, i, 3)) == "t";
            f.defaultCount = std::atoi(PQgetvalue(r, i, 4));
            std::string typtype = PQgetvalue(r, i, 8);
            f.returnsScalar =
                typtype == "b" || typtype == "d" || typtype == "e" || typtype == "r" || typtype == "m";
            auto types = parseTextArray(PQgetvalue(r, i, 5));
            auto names = parseTextArray(PQgetvalue(r, i, 6));
            auto modes = parseTextArray(PQgetvalue(r, i, 7));
            std::size_t typeIndex = 0;
            for (std::size_t a = 0; a < names.size() || (names.empty() && typeIndex < types.size()); ++a) {
                std::string mode = a < modes.size() ? modes[a] : "i";
                if (mode != "i" && mode != "b" && mode != "v")
                    continue;
                if (typeIndex >= types.size())
                    break;
                f.args.push_back({a < names.size() ? names[a] : "", types[typeIndex++]});
                if (names.empty() && typeIndex >= types.size())
                    break;
            }
            funcs[f.name] = std::move(f); // overloads: the last one wins; ours have none
        }
    }
    tables_ = std::move(tables);
    functions_ = std::move(funcs);
    return std::nullopt;
}

} // namespace tv::db
