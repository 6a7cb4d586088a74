#include "services/sql/SqlStatements.h"

#include <cctype>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <functional>
#include <memory>

namespace tourvane {

using json = nlohmann::json;

Error database_error(sqlite3* db) {
    return Error::with_kind(
        "Database", "error returned from database: (code: " + std::to_string(sqlite3_extended_errcode(db)) +
                        ") " + sqlite3_errmsg(db));
}

// Nothing a statement says may reach a file other than the database's own: no ATTACH (VACUUM INTO
// attaches its target too), no extension, and no pragma that names a folder for files.
static int authorize(void*, int action, char const* first, char const* second, char const*, char const*) {
    auto named = [](char const* name, char const* expected) {
        return name && sqlite3_stricmp(name, expected) == 0;
    };
    if (action == SQLITE_ATTACH || action == SQLITE_DETACH)
        return SQLITE_DENY;
    if (action == SQLITE_PRAGMA &&
        (named(first, "temp_store_directory") || named(first, "data_store_directory")))
        return SQLITE_DENY;
    // A function action names the function second.
    if (action == SQLITE_FUNCTION && named(second, "load_extension"))
        return SQLITE_DENY;
    return SQLITE_OK;
}

// SQLite's folder for temporary files is one for the whole process: it is set once, to the first
// folder a connection names, before any statement can make such a file.
static void keep_temporary_files_in(std::string const& folder) {
    static std::once_flag s_once;
    std::call_once(s_once, [&] {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        sqlite3_temp_directory = sqlite3_mprintf("%s", folder.c_str());
    });
}

ErrorOr<sqlite3*> open_confined_database(std::string const& path, std::string const& temp_folder) {
    if (!temp_folder.empty())
        keep_temporary_files_in(temp_folder);
    sqlite3* db = nullptr;
    int status = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status != SQLITE_OK) {
        auto error = db ? database_error(db)
                        : Error::with_kind("Database", "error returned from database: out of memory");
        sqlite3_close_v2(db);
        return error;
    }
    sqlite3_extended_result_codes(db, 1);
    // A statement waits for another connection's lock from the first one on, not only once the page has set
    // its own time-out: a page reloaded while its old connection still finishes a write opens a new one.
    sqlite3_busy_timeout(db, busy_timeout_ms);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // VACUUM INTO attaches its target internally; the limit stops it along with ATTACH.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(db, authorize, nullptr);
    return db;
}

namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

int bind_value(sqlite3_stmt* statement, int position, json const& value) {
    if (value.is_null())
        return sqlite3_bind_null(statement, position);
    if (value.is_number())
        return sqlite3_bind_double(statement, position, value.get<double>());
    if (value.is_string()) {
        auto const& text = value.get_ref<std::string const&>();
        return sqlite3_bind_text64(statement, position, text.data(), text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    auto text = value.dump();
    return sqlite3_bind_text64(statement, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int bind_value(sqlite3_stmt* statement, int position, BatchValue const& value) {
    switch (value.kind) {
    case BatchValue::Kind::Null:
        return sqlite3_bind_null(statement, position);
    case BatchValue::Kind::Number:
        return sqlite3_bind_double(statement, position, value.number);
    case BatchValue::Kind::Text:
        // The batch's text outlives the statement's run.
        return sqlite3_bind_text64(statement, position, value.text.data(), value.text.size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
    }
    return SQLITE_MISUSE;
}

json column_value(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        auto const* text = reinterpret_cast<char const*>(sqlite3_column_text(statement, column));
        return std::string(text, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_BLOB: {
        auto const* bytes = static_cast<std::uint8_t const*>(sqlite3_column_blob(statement, column));
        json array = json::array();
        for (int i = 0, size = sqlite3_column_bytes(statement, column); i < size; ++i)
            array.push_back(bytes[i]);
        return array;
    }
    default:
        return nullptr;
    }
}

// Runs every statement of the query in turn; the values fill the placeholders in order across
// them. `on_row` sees each result row.
template <typename OnRow>
ErrorOr<void> run_statements(sqlite3* db, std::string const& query, json const& values, OnRow on_row) {
    if (!values.is_array())
        return Error::with_kind("Database", "values must be an array");
    // SQLite reads a text only up to its first NUL: a query holding one is refused before any of it runs.
    if (auto nul = query.find('\0'); nul != std::string::npos)
        return Error::with_kind("Database",
                                "the query holds a NUL character at position " + std::to_string(nul));
    char const* remaining = query.c_str();
    char const* end = remaining + query.size();
    std::size_t next_value = 0;
    while (remaining < end) {
        sqlite3_stmt* raw = nullptr;
        char const* tail = nullptr;
        if (sqlite3_prepare_v2(db, remaining, int(end - remaining), &raw, &tail) != SQLITE_OK)
            return database_error(db);
        Statement statement(raw);
        if (!tail || tail == remaining) // SQLite read nothing: stop rather than ask it again
            return Error::with_kind("Database", "the query cannot be read at position " +
                                                    std::to_string(remaining - query.c_str()));
        remaining = tail;
        if (!statement) // only white space or a comment left
            continue;
        int parameters = sqlite3_bind_parameter_count(statement.get());
        for (int position = 1; position <= parameters; ++position) {
            if (next_value >= values.size())
                break; // unbound placeholders stay NULL, as SQLite defines
            if (bind_value(statement.get(), position, values[next_value++]) != SQLITE_OK)
                return database_error(db);
        }
        for (;;) {
            int status = sqlite3_step(statement.get());
            if (status == SQLITE_DONE)
                break;
            if (status != SQLITE_ROW)
                return database_error(db);
            on_row(statement.get());
        }
    }
    return {};
}

// Binds one row of values to a prepared statement, as run_statements binds them.
// A row of values as the JSON reader or the batch text reader gives them (each has its bind_value).
template <typename Row> ErrorOr<void> bind_row(sqlite3* db, sqlite3_stmt* statement, Row const& row) {
    int parameters = sqlite3_bind_parameter_count(statement);
    for (int position = 1; position <= parameters && std::size_t(position) <= row.size(); ++position) {
        if (bind_value(statement, position, row[position - 1]) != SQLITE_OK)
            return database_error(db);
    }
    return {};
}

// Whether a failed step leaves the rest of the batch unable to go on: the transaction is gone
// or the database itself is in trouble, not just this row.
bool ends_the_batch(sqlite3* db, int status) {
    if (sqlite3_get_autocommit(db))
        return true;
    switch (status & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CORRUPT:
    case SQLITE_INTERRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

// Binds one row of a statement's values; answers the database's error when a value does not bind.
using RowBinder = std::function<ErrorOr<void>(sqlite3_stmt*, std::size_t row)>;

ErrorOr<json> run_batch_statement(sqlite3* db, std::string_view query, std::size_t rows,
                                  RowBinder const& bind) {
    sqlite3_stmt* raw = nullptr;
    char const* tail = nullptr;
    if (sqlite3_prepare_v2(db, query.data(), int(query.size()), &raw, &tail) != SQLITE_OK)
        return database_error(db);
    Statement statement(raw);
    if (!statement)
        return Error::with_kind("Database", "a batch statement must not be empty");
    for (auto const* end = query.data() + query.size(); tail && tail < end; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return Error::with_kind("Database", "a batch statement must be a single statement");
    }
    json results = json::array();
    for (std::size_t row = 0; row < rows; ++row) {
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
        TRY(bind(statement.get(), row));
        int status;
        while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
        if (status == SQLITE_DONE) {
            results.push_back(json::array({sqlite3_changes64(db), sqlite3_last_insert_rowid(db)}));
            continue;
        }
        auto error = database_error(db);
        if (ends_the_batch(db, status))
            return error;
        results.push_back(error.message());
    }
    return results;
}

// Runs `count` statements, the one at each index by `run`, in one transaction (see execute_batch).
template <typename Run> ErrorOr<json> run_batch(sqlite3* db, std::size_t count, Run run) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return database_error(db);
    auto roll_back = [db] {
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    json answer = json::array();
    for (std::size_t index = 0; index < count; ++index) {
        auto results = run(index);
        if (results.is_error()) {
            roll_back();
            return results.release_error();
        }
        answer.push_back(results.release_value());
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        auto error = database_error(db);
        roll_back();
        return error;
    }
    return answer;
}

} // namespace

ErrorOr<json> execute_batch(sqlite3* db, json const& statements) {
    return run_batch(db, statements.size(), [&](std::size_t index) {
        auto const& statement = statements[index];
        auto const& rows = statement.at("rows");
        return run_batch_statement(
            db, statement.at("query").get_ref<std::string const&>(), rows.size(),
            [&](sqlite3_stmt* prepared, std::size_t row) { return bind_row(db, prepared, rows[row]); });
    });
}

ErrorOr<json> execute_batch(sqlite3* db, BatchText const& batch) {
    return run_batch(db, batch.statements.size(), [&](std::size_t index) {
        auto const& statement = batch.statements[index];
        return run_batch_statement(db, statement.query, statement.rows(),
                                   [&](sqlite3_stmt* prepared, std::size_t row) {
                                       return bind_row(db, prepared, statement.row(row));
                                   });
    });
}

ErrorOr<json> execute_statements(sqlite3* db, std::string const& query, json const& values) {
    auto changes_before = sqlite3_total_changes64(db);
    TRY(run_statements(db, query, values, [](sqlite3_stmt*) {}));
    // total_changes counts every statement of the query; changes() only the last one.
    auto affected = sqlite3_total_changes64(db) - changes_before;
    return json::array({affected, sqlite3_last_insert_rowid(db)});
}

ErrorOr<nlohmann::ordered_json> select_rows(sqlite3* db, std::string const& query, json const& values) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    TRY(run_statements(db, query, values, [&rows](sqlite3_stmt* statement) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        int columns = sqlite3_column_count(statement);
        for (int column = 0; column < columns; ++column) {
            auto const* name = sqlite3_column_name(statement, column);
            row[name ? name : ""] = nlohmann::ordered_json(column_value(statement, column));
        }
        rows.push_back(std::move(row));
    }));
    return rows;
}

} // namespace tourvane
