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
#include "services/sql/SqlMemory.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace tourvane {

// [rows affected, last inserted row id]
ErrorOr<nlohmann::json> execute_statements(sqlite3*, std::string const& query, nlohmann::json const& values);
// The JSON text of the rows: one object per row, keys in column order. An answer beyond
// max_answer_rows rows or max_answer_bytes bytes of text is refused with an error saying so, and
// so is one for which `reservation` cannot grow: the answers of every database together are bounded
// (SqlMemory.h).
ErrorOr<std::string> select_rows(sqlite3*, std::string const& query, nlohmann::json const& values,
                                 AnswerReservation* reservation = nullptr);

// The bounds of one answer, and of one value (SQLite's length limit on every connection), so that any
// single value fits an answer: a byte of a blob takes at most four bytes of text ("255,").
inline constexpr std::size_t max_answer_bytes = std::size_t(256) << 20;
inline constexpr std::size_t max_answer_rows = 2'000'000;
inline constexpr std::size_t max_value_bytes = max_answer_bytes / 4;

// How the work on this thread learns that its time is up: SQLite's progress handler stops a statement
// while it steps; this check stops a query of many statements between them, and a batch between its
// rows. Each connection's thread sets it once, before any work runs.
using WorkTimeCheck = int (*)(void*);
void check_work_time_with(WorkTimeCheck, void* data);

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
// file names, no extensions, no tokenizer by address, no ATTACH or VACUUM INTO, no pragma that
// names a folder or sets a limit of the whole process, so a statement cannot reach other files
// or the process; values no longer than max_value_bytes; temporary files go to `temp_folder`
// (made again when missing; the first folder named holds them for the whole process; in memory
// when it cannot be made); a statement waits up to busy_timeout_ms for another connection's lock.
ErrorOr<sqlite3*> open_confined_database(std::string const& path, std::string const& temp_folder = {});

} // namespace tourvane
