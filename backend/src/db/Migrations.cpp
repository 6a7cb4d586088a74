#include "db/Migrations.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "db/Pool.h"
#include "log/Events.h"

namespace tv::db {

std::vector<MigrationFile> listMigrations(const std::string& dir) {
    std::vector<MigrationFile> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        auto name = entry.path().filename().string();
        if (name.size() < 9 || name.substr(name.size() - 4) != ".sql" || name[4] != '_')
            continue;
        if (!std::all_of(name.begin(), name.begin() + 4, [](unsigned char c) { return std::isdigit(c); }))
            continue;
        out.push_back({name.substr(0, 4), name, entry.path().string()});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

namespace {
std::optional<std::string> run(PGconn* c, const std::string& sql) {
    ResultPtr r(PQexec(c, sql.c_str()));
    auto status = PQresultStatus(r.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return std::nullopt;
    return std::string(PQresultErrorMessage(r.get()));
}
} // namespace

std::vector<MigrationFile> listAccessDefinitions(const std::string& migrationsDir) {
    std::vector<MigrationFile> out;
    std::error_code ec;
    auto dir = std::filesystem::path(migrationsDir).parent_path() / "access";
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        auto name = entry.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".sql")
            out.push_back({name.substr(0, name.size() - 4), name, entry.path().string()});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

namespace {
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The access definitions are applied together, in name order, whenever the
// text of any of them differs from the text last applied: a later file may
// rely on an earlier one, and the last one writes the policies.
std::optional<std::string> applyAccessDefinitions(PGconn* c, const std::string& migrationsDir) {
    auto files = listAccessDefinitions(migrationsDir);
    if (auto e = run(
            c,
            "CREATE TABLE IF NOT EXISTS tourvane_internal.access_definitions ("
            " name text PRIMARY KEY, sha256 text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now())"))
        return "access definitions: " + *e;
    std::vector<std::string> texts;
    bool changed = false;
    {
        ResultPtr r(PQexec(c, "SELECT name, sha256 FROM tourvane_internal.access_definitions"));
        std::set<std::string> known;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            known.insert(std::string(PQgetvalue(r.get(), i, 0)) + " " + PQgetvalue(r.get(), i, 1));
        if (static_cast<size_t>(PQntuples(r.get())) != files.size())
            changed = true;
        for (const auto& file : files) {
            texts.push_back(readFile(file.path));
            const char* params[1] = {texts.back().c_str()};
            ResultPtr h(PQexecParams(c, "SELECT encode(sha256(convert_to($1, 'UTF8')), 'hex')", 1, nullptr,
                                     params, nullptr, nullptr, 0));
            if (PQresultStatus(h.get()) != PGRES_TUPLES_OK)
                return "access/" + file.name + ": " + PQresultErrorMessage(h.get());
            if (!known.count(file.name + " " + PQgetvalue(h.get(), 0, 0)))
                changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    if (auto e = run(c, "BEGIN; DELETE FROM tourvane_internal.access_definitions"))
        return "access definitions: " + *e;
    for (size_t i = 0; i < files.size(); ++i) {
        if (auto e = run(c, texts[i])) {
            run(c, "ROLLBACK");
            return "access/" + files[i].name + ": " + *e;
        }
        const char* params[2] = {files[i].name.c_str(), texts[i].c_str()};
        ResultPtr r(PQexecParams(c,
                                 "INSERT INTO tourvane_internal.access_definitions (name, sha256)"
                                 " VALUES ($1, encode(sha256(convert_to($2, 'UTF8')), 'hex'))",
                                 2, nullptr, params, nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            std::string failure = "access/" + files[i].name + ": " + PQresultErrorMessage(r.get());
            run(c, "ROLLBACK");
            return failure;
        }
    }
    if (auto e = run(c, "COMMIT"))
        return "access definitions: " + *e;
    log::migrations("applied the access definitions (" + std::to_string(files.size()) + " files)");
    return std::nullopt;
}
} // namespace

std::optional<std::string> applyMigrations(const std::string& adminUri, const std::string& dir, int pauseMs) {
    auto files = listMigrations(dir);
    auto connected = connectOnce(adminUri);
    if (auto* e = std::get_if<PgError>(&connected))
        return "cannot connect for migrations: " + e->message;
    PGconn* c = std::get<ConnPtr>(connected).get();
    PQclear(PQexec(c, "SET client_min_messages = warning"));
    if (auto e = run(c, "SELECT pg_advisory_lock(7301001)"))
        return *e;
    if (auto e = run(
            c,
            "CREATE SCHEMA IF NOT EXISTS tourvane_internal; "
            "CREATE TABLE IF NOT EXISTS tourvane_internal.migrations ("
            " version text PRIMARY KEY, name text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now())"))
        return *e;
    std::set<std::string> applied;
    {
        ResultPtr r(PQexec(c, "SELECT version FROM tourvane_internal.migrations"));
        for (int i = 0; i < PQntuples(r.get()); ++i)
            applied.insert(PQgetvalue(r.get(), i, 0));
    }
    std::optional<std::string> failure;
    for (const auto& file : files) {
        if (applied.count(file.version))
            continue;
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        std::ifstream in(file.path);
        std::stringstream text;
        text << in.rdbuf();
        if (auto e = run(c, "BEGIN")) {
            failure = *e;
            break;
        }
        if (auto e = run(c, text.str())) {
            run(c, "ROLLBACK");
            failure = file.name + ": " + *e;
            break;
        }
        const char* params[2] = {file.version.c_str(), file.name.c_str()};
        ResultPtr r(PQexecParams(c,
                                 "INSERT INTO tourvane_internal.migrations (version, name) VALUES ($1, $2)",
                                 2, nullptr, params, nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            failure = file.name + ": " + PQresultErrorMessage(r.get());
            run(c, "ROLLBACK");
            break;
        }
        if (auto e = run(c, "COMMIT")) {
            failure = *e;
            break;
        }
        log::migrations("applied " + file.name);
    }
    if (!failure)
        failure = applyAccessDefinitions(c, dir);
    run(c, "SELECT pg_advisory_unlock(7301001)");
    return failure;
}

} // namespace tv::db
