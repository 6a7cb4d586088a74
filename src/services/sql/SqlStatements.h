// Running the SQL service's statements on an open SQLite connection, with the value mapping
// the front end relies on:
//   bound values: null -> NULL, every number -> REAL (the column's affinity decides how it is
//   stored), text -> TEXT, true/false/arrays/objects -> their JSON text;
//   row values by storage class: NULL -> null, INTEGER -> integer, REAL -> number,
//   TEXT -> string, BLOB -> array of byte values.
//
//     auto pair = TRY(execute_statements(db, "INSERT INTO t VALUES (?)", json::array({ 1 })));  // [1, rowid]
//     auto rows = TRY(select_rows(db, "SELECT COUNT(*) AS count FROM t", json::array()));         //
//     [{"count": 1}]
#pragma once

#include "common/ErrorOr.h"
#include "services/sql/BatchText.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace tourvane {

// [rows affected, last inserted row id]
ErrorOr<nlohmann::json> execute_statements(sqlite3*, std::string const& query, nlohmann::json const& values);
// One object per row, keys in column order.
ErrorOr<nlohmann::ordered_json> select_rows(sqlite3*, std::string const& query, nlohmann::json const& values);

// Many rows in one transaction: each statement ({"query": one statement, "rows": [[values], ...]})
// is prepared once and run once per row of values, bound as execute binds them. Answers, per
// statement, one entry per row: [rows affected, last inserted row id], or the error text of a
// row that failed alone (a constraint) while the others stay written. A failure that ends the
// transaction (busy, I/O, a statement that does not prepare) rolls everything back and answers
// the error.
//
//     execute_batch(db, json::parse(R"([{"query": "INSERT INTO t VALUES (?)", "rows": [[1], [2]]}])"));
//     // -> [[[1, 1], [1, 2]]]
ErrorOr<nlohmann::json> execute_batch(sqlite3*, nlohmann::json const& statements);
// The same for a batch read straight from its text.
ErrorOr<nlohmann::json> execute_batch(sqlite3*, BatchText const&);

// "error returned from database: (code: 1) no such table: x"
Error database_error(sqlite3*);

// How long a statement waits for another connection's lock before it fails with "database is locked".
inline constexpr int busy_timeout_ms = 30000;

// Opens (creating) the file with the settings every connection of the service gets: no URI
// file names, no extensions, no ATTACH or VACUUM INTO and no pragma that names a folder, so a
// statement cannot reach other files; temporary files go to `temp_folder` (made when missing;
// the first folder named holds them for the whole process); a statement waits up to
// busy_timeout_ms for another connection's lock.
ErrorOr<sqlite3*> open_confined_database(std::string const& path, std::string const& temp_folder = {});

} // namespace tourvane
