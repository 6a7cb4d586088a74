/*
 * Brings a database up to date at start-up from SQL files on disk. applyMigrations() drives it on
 * one connection: it takes an advisory lock, reads the recorded versions, has migrationsToApply()
 * turn the folder listing and the written order into a plan or a refusal, and runs each planned
 * file. Only when all of that succeeds does applyDefinitions() handle the access folder and then
 * the procedures folder. Planning touches neither disk nor database, and errors travel back as
 * text, where nullopt means success.
 */
#include "db/Migrations.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "db/Pool.h"
#include "log/Events.h"

namespace tv::db {

// A folder that cannot be opened gives an empty list, since the error code overload does not
// throw.
std::vector<MigrationFile> listMigrations(const std::string& dir) {
    std::vector<MigrationFile> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        auto name = entry.path().filename().string();
        // Nine characters is the shortest name that fits, as in 0001_.sql; testing the length
        // first keeps substr and name[4] in range.
        if (name.size() < 9 || name.substr(name.size() - 4) != ".sql" || name[4] != '_')
            continue;
        if (!std::all_of(name.begin(), name.begin() + 4, [](unsigned char c) { return std::isdigit(c); }))
            continue;
        out.push_back({name.substr(0, 4), name, entry.path().string()});
    }
    // Directory iteration has no set order. With four digits in each prefix, text order is also
    // number order: 0009 sorts before 0010.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

std::vector<std::string> readWrittenOrder(const std::string& dir) {
    std::vector<std::string> out;
    std::ifstream in(std::filesystem::path(dir) / "written-order.txt");
    std::string line;
    while (std::getline(in, line)) {
        // Also removes the carriage return of a CRLF file, which would otherwise keep the name
        // from matching. Leading spaces stay part of the name.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            out.push_back(line);
    }
    return out;
}

std::variant<std::vector<MigrationFile>, std::string>
migrationsToApply(const std::vector<MigrationFile>& files, const std::vector<std::string>& writtenOrder,
                  const std::set<std::string>& appliedVersions) {
    std::map<std::string, size_t> position;
    std::string lastRecorded;
    for (const auto& name : writtenOrder) {
        // A name listed twice keeps its first position, as emplace does not overwrite: A, B, A, C
        // gives A 0, B 1, C 2.
        position.emplace(name, position.size());
        // The highest number, not the one on the last line: 0001, 0003, 0002 gives 0003.
        lastRecorded = std::max(lastRecorded, name.substr(0, 4));
    }
    std::vector<MigrationFile> sequence;
    std::vector<MigrationFile> unrecorded;
    for (const auto& file : files) {
        if (position.count(file.name)) {
            sequence.push_back(file);
            continue;
        }
        // Comparing as text works because versions are four digits. With no written order
        // lastRecorded is empty, so no file is refused here.
        if (file.version <= lastRecorded)
            return file.name + " is numbered at or below " + lastRecorded +
                   ", the last migration of written-order.txt: number a new migration above every one before "
                   "it";
        unrecorded.push_back(file);
    }
    // Each name in sequence was found in position above, so operator[] only looks up and never
    // inserts.
    std::stable_sort(sequence.begin(), sequence.end(),
                     [&](const auto& a, const auto& b) { return position[a.name] < position[b.name]; });
    sequence.insert(sequence.end(), unrecorded.begin(), unrecorded.end());

    std::vector<MigrationFile> pending;
    for (const auto& file : sequence) {
        // Matched by version alone, so renaming an applied file while keeping its number does not
        // run it again. For the order 0001, 0003, 0002 with 0001 and 0002 applied, 0003 becomes
        // pending and then 0002 causes the refusal.
        if (appliedVersions.count(file.version)) {
            if (!pending.empty())
                return pending.front().name + " is not applied, but " + file.name +
                       ", which comes after it, is: a database applies the migrations in the order they were "
                       "written, so number a new migration above every applied one";
            continue;
        }
        pending.push_back(file);
    }
    return pending;
}

namespace {
// Sends the text as a simple query, so it may hold several statements; PQexec stops at the first
// that fails and returns the last result. Any status but these two is a failure, including
// PGRES_EMPTY_QUERY for a text without a statement.
std::optional<std::string> run(PGconn* c, const std::string& sql) {
    ResultPtr r(PQexec(c, sql.c_str()));
    auto status = PQresultStatus(r.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return std::nullopt;
    return std::string(PQresultErrorMessage(r.get()));
}

// The .sql files of a folder beside the migrations folder, in name order.
std::vector<MigrationFile> listDefinitions(const std::string& migrationsDir, const std::string& folder) {
    std::vector<MigrationFile> out;
    std::error_code ec;
    // Worked out from the path's text: backend/migrations with access gives backend/access. The
    // path must not end in a slash, or parent_path() would only strip that slash.
    auto dir = std::filesystem::path(migrationsDir).parent_path() / folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        auto name = entry.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".sql")
            out.push_back({name.substr(0, name.size() - 4), name, entry.path().string()});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}
} // namespace

std::vector<MigrationFile> listAccessDefinitions(const std::string& migrationsDir) {
    return listDefinitions(migrationsDir, "access");
}

namespace {
// A file that cannot be opened reads as empty text, which run() then reports as a failure.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of current definitions: the files of backend/<folder>, their hashes as applied kept in
// tourvane_internal.<table>.
struct DefinitionFolder {
    std::string folder;
    // Joined into the SQL unquoted, so it must be a plain identifier.
    std::string table;
    std::string what; // as logged: "access definitions"
};

// A folder's definitions are applied together, in name order, whenever the text of any of them differs
// from the text last applied: a later file may rely on an earlier one (the last access file writes the
// policies).
std::optional<std::string> applyDefinitions(PGconn* c, const std::string& migrationsDir,
                                            const DefinitionFolder& kind) {
    auto files = listDefinitions(migrationsDir, kind.folder);
    const auto table = "tourvane_internal." + kind.table;
    // Needs the schema tourvane_internal, which applyMigrations() creates beforehand.
    if (auto e = run(c, "CREATE TABLE IF NOT EXISTS " + table +
                            " (name text PRIMARY KEY, sha256 text NOT NULL,"
                            " applied_at timestamptz NOT NULL DEFAULT now())"))
        return kind.what + ": " + *e;
    // Each file is read once, so the text that is hashed is the very text that is run and
    // recorded.
    std::vector<std::string> texts;
    bool changed = false;
    {
        ResultPtr r(PQexec(c, ("SELECT name, sha256 FROM " + table).c_str()));
        std::set<std::string> known;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            known.insert(std::string(PQgetvalue(r.get(), i, 0)) + " " + PQgetvalue(r.get(), i, 1));
        // Catches a removed file: with a, b and c recorded and c gone, a and b still match, but 3
        // rows differ from 2 files.
        if (static_cast<size_t>(PQntuples(r.get())) != files.size())
            changed = true;
        for (const auto& file : files) {
            texts.push_back(readFile(file.path));
            const char* params[1] = {texts.back().c_str()};
            // The database computes the hash with the same expression as the INSERT below, so
            // equal texts compare equal.
            ResultPtr h(PQexecParams(c, "SELECT encode(sha256(convert_to($1, 'UTF8')), 'hex')", 1, nullptr,
                                     params, nullptr, nullptr, 0));
            if (PQresultStatus(h.get()) != PGRES_TUPLES_OK)
                return kind.folder + "/" + file.name + ": " + PQresultErrorMessage(h.get());
            if (!known.count(file.name + " " + PQgetvalue(h.get(), 0, 0)))
                changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    // Opens the transaction that lasts until COMMIT below. The old hashes go in it too, so a
    // failing file brings them back and the next start tries again.
    if (auto e = run(c, "BEGIN; DELETE FROM " + table))
        return kind.what + ": " + *e;
    const auto record =
        "INSERT INTO " + table + " (name, sha256) VALUES ($1, encode(sha256(convert_to($2, 'UTF8')), 'hex'))";
    // Unchanged files run again as well, so each must tolerate objects that already exist, and
    // none may end the transaction itself. Nothing here drops what a removed file created.
    for (size_t i = 0; i < files.size(); ++i) {
        if (auto e = run(c, texts[i])) {
            run(c, "ROLLBACK");
            return kind.folder + "/" + files[i].name + ": " + *e;
        }
        const char* params[2] = {files[i].name.c_str(), texts[i].c_str()};
        ResultPtr r(PQexecParams(c, record.c_str(), 2, nullptr, params, nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            std::string failure = kind.folder + "/" + files[i].name + ": " + PQresultErrorMessage(r.get());
            run(c, "ROLLBACK");
            return failure;
        }
    }
    if (auto e = run(c, "COMMIT"))
        return kind.what + ": " + *e;
    log::migrations("applied the " + kind.what + " (" + std::to_string(files.size()) + " files)");
    return std::nullopt;
}
} // namespace

std::optional<std::string> applyMigrations(const std::string& adminUri, const std::string& dir, int pauseMs) {
    auto files = listMigrations(dir);
    auto connected = connectOnce(adminUri);
    if (auto* e = std::get_if<PgError>(&connected))
        return "cannot connect for migrations: " + e->message;
    // Borrowed from connected, which closes the connection on every return; that also ends the
    // session and its advisory lock, so the early returns need no unlock.
    PGconn* c = std::get<ConnPtr>(connected).get();
    PQclear(PQexec(c, "SET client_min_messages = warning"));
    // Waits while another instance holds the lock. It belongs to the session, not a transaction,
    // so it outlasts each COMMIT and ROLLBACK below.
    if (auto e = run(c, "SELECT pg_advisory_lock(7301001)"))
        return *e;
    if (auto e = run(
            c,
            "CREATE SCHEMA IF NOT EXISTS tourvane_internal; "
            "CREATE TABLE IF NOT EXISTS tourvane_internal.migrations ("
            " version text PRIMARY KEY, name text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now())"))
        return *e;
    // Read only under the lock, so an instance that had to wait sees what the other one recorded.
    std::set<std::string> applied;
    {
        ResultPtr r(PQexec(c, "SELECT version FROM tourvane_internal.migrations"));
        for (int i = 0; i < PQntuples(r.get()); ++i)
            applied.insert(PQgetvalue(r.get(), i, 0));
    }
    auto planned = migrationsToApply(files, readWrittenOrder(dir), applied);
    if (auto* refusal = std::get_if<std::string>(&planned)) {
        run(c, "SELECT pg_advisory_unlock(7301001)");
        return *refusal;
    }
    std::optional<std::string> failure;
    for (const auto& file : std::get<std::vector<MigrationFile>>(planned)) {
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        // The file and its row commit together or not at all. A file therefore cannot use
        // statements PostgreSQL refuses inside a transaction block, such as CREATE INDEX
        // CONCURRENTLY.
        if (auto e = run(c, "BEGIN")) {
            failure = *e;
            break;
        }
        if (auto e = run(c, readFile(file.path))) {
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
            // Files committed earlier in the loop stay applied and recorded, so the next start
            // resumes at this one.
            break;
        }
        if (auto e = run(c, "COMMIT")) {
            failure = *e;
            break;
        }
        log::migrations("applied " + file.name);
    }
    // Runs even when no migration was pending, since a definition can change on its own.
    if (!failure)
        failure = applyDefinitions(c, dir, {"access", "access_definitions", "access definitions"});
    // Has its own transaction: if it fails, the access definitions stay committed.
    if (!failure)
        failure = applyDefinitions(c, dir, {"procedures", "procedure_definitions", "procedure definitions"});
    run(c, "SELECT pg_advisory_unlock(7301001)");
    return failure;
}

} // namespace tv::db
