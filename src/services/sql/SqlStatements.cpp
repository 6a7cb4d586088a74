#include "services/sql/SqlStatements.h"

#include "common/JsonText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <cerrno>
#include <array>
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

// Nothing a statement says may reach a file other than the database's own or change the process:
// no ATTACH (VACUUM INTO attaches its target too), no extension, no tokenizer given by its address,
// no pragma that names a folder for files or sets a limit of the whole process (a heap limit set by one
// page's database would starve every other database of the program), and no writing to the process's log.
static bool is_refused_pragma(char const* name) {
    if (!name)
        return false;
    // case_sensitive_like would put SQLite's own unbounded LIKE back in place of the bounded one.
    for (auto const* refused : {"temp_store_directory", "data_store_directory", "hard_heap_limit",
                                "soft_heap_limit", "threads", "case_sensitive_like"}) {
        if (sqlite3_stricmp(name, refused) == 0)
            return true;
    }
    return false;
}

static bool is_refused_function(char const* name) {
    if (!name)
        return false;
    for (auto const* refused : {"load_extension", "fts3_tokenizer", "sqlite_log"}) {
        if (sqlite3_stricmp(name, refused) == 0)
            return true;
    }
    return false;
}

static int authorize(void*, int action, char const* first, char const* second, char const*, char const*) {
    if (action == SQLITE_ATTACH || action == SQLITE_DETACH)
        return SQLITE_DENY;
    if (action == SQLITE_PRAGMA && is_refused_pragma(first))
        return SQLITE_DENY;
    // A function action names the function second.
    if (action == SQLITE_FUNCTION && is_refused_function(second))
        return SQLITE_DENY;
    return SQLITE_OK;
}

// SQLite's folder for temporary files is one for the whole process: it is set once, to the first
// folder a connection names, before any statement can make such a file. Each later connection makes
// the folder again when it went missing: SQLite would otherwise fall back to the system's folders.
static bool keep_temporary_files_in(std::string const& folder) {
    static std::once_flag s_once;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    std::call_once(s_once, [&] { sqlite3_temp_directory = sqlite3_mprintf("%s", folder.c_str()); });
    return sqlite3_temp_directory && folder == sqlite3_temp_directory;
}

namespace {

// SQLite's own functions, run on a connection of their own per thread (in memory, nothing else on it):
// the bounded replacements below check their arguments and then hand the call to the original.
class OriginalFunctions {
public:
    static OriginalFunctions& of_this_thread() {
        thread_local OriginalFunctions s_functions;
        return s_functions;
    }
    ~OriginalFunctions() {
        for (auto& [text, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(m_database);
    }
    void call(char const* name, sqlite3_context* context, int count, sqlite3_value** arguments) {
        auto* statement = statement_for(name, count);
        if (!statement)
            return sqlite3_result_error(context, sqlite3_errmsg(m_database), -1);
        for (int i = 0; i < count; ++i)
            sqlite3_bind_value(statement, i + 1, arguments[i]);
        int status = sqlite3_step(statement);
        if (status == SQLITE_ROW)
            sqlite3_result_value(context, sqlite3_column_value(statement, 0));
        else if ((status & 0xFF) == SQLITE_TOOBIG)
            sqlite3_result_error_toobig(context);
        else if ((status & 0xFF) == SQLITE_NOMEM)
            sqlite3_result_error_nomem(context);
        else
            sqlite3_result_error(context, sqlite3_errmsg(m_database), -1);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

private:
    OriginalFunctions() {
        sqlite3_open_v2(":memory:", &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_limit(m_database, SQLITE_LIMIT_LENGTH, int(max_value_bytes));
    }
    sqlite3_stmt* statement_for(char const* name, int count) {
        std::string text = std::string("SELECT ") + name + "(";
        for (int i = 1; i <= count; ++i)
            text += (i > 1 ? ",?" : "?") + std::to_string(i);
        text += ")";
        auto& statement = m_statements[text];
        if (!statement && sqlite3_prepare_v2(m_database, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
        return statement;
    }
    sqlite3* m_database{nullptr};
    std::map<std::string, sqlite3_stmt*> m_statements;
};

// One call of LIKE, GLOB, instr, replace or trim compares every place of its text with its pattern:
// the work of one call grows with the product of the two lengths, and SQLite's progress handler does
// not run inside it. A call beyond this much work is refused.
constexpr double max_comparisons_per_call = 1e9;

// SQLite calls the replacements from C: a failure to allocate ends the call with SQLite's out-of-memory
// error, never as an exception.
template <typename Work> void as_sqlite_function(sqlite3_context* context, Work&& work) noexcept {
    try {
        work();
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

template <int Text, int Pattern>
void bounded_by_lengths_unguarded(sqlite3_context* context, int count, sqlite3_value** arguments) {
    auto const* name = static_cast<char const*>(sqlite3_user_data(context));
    double work =
        double(sqlite3_value_bytes(arguments[Text])) * double(sqlite3_value_bytes(arguments[Pattern]));
    if (work > max_comparisons_per_call) {
        auto message =
            std::string(name) + " over " + std::to_string(sqlite3_value_bytes(arguments[Text])) + " and " +
            std::to_string(sqlite3_value_bytes(arguments[Pattern])) +
            " bytes is more work than one call may do (the product of the two lengths is at most " +
            std::to_string(std::int64_t(max_comparisons_per_call)) + ")";
        return sqlite3_result_error(context, message.c_str(), -1);
    }
    OriginalFunctions::of_this_thread().call(name, context, count, arguments);
}

template <int Text, int Pattern>
void bounded_by_lengths(sqlite3_context* context, int count, sqlite3_value** arguments) {
    as_sqlite_function(context,
                       [&] { bounded_by_lengths_unguarded<Text, Pattern>(context, count, arguments); });
}

// The largest width or precision a format of printf may name (or take from its arguments): a value
// that long could not be answered anyway, and SQLite writes the whole of it before it finds out.
std::optional<std::int64_t> too_wide(sqlite3_value** arguments, int count) {
    auto const* format = reinterpret_cast<char const*>(sqlite3_value_text(arguments[0]));
    if (!format)
        return std::nullopt;
    int next = 1;
    auto number_at = [&](char const*& at) -> std::int64_t {
        if (*at == '*') {
            ++at;
            auto value = next < count ? sqlite3_value_int64(arguments[next]) : 0;
            ++next;
            return value < 0 ? -value : value;
        }
        std::int64_t value = 0;
        while (*at >= '0' && *at <= '9') {
            value = std::min<std::int64_t>(value * 10 + (*at - '0'), std::int64_t(1) << 40);
            ++at;
        }
        return value;
    };
    for (char const* at = format; *at; ++at) {
        if (*at != '%')
            continue;
        ++at;
        if (*at == '%')
            continue;
        while (*at && std::strchr("-+ #!0,", *at))
            ++at;
        auto width = number_at(at);
        std::int64_t precision = 0;
        if (*at == '.') {
            ++at;
            precision = number_at(at);
        }
        if (std::max(width, precision) > std::int64_t(max_value_bytes))
            return std::max(width, precision);
        while (*at == 'l')
            ++at;
        if (!*at)
            break;
        ++next; // the conversion's own argument
    }
    return std::nullopt;
}

void bounded_printf_unguarded(sqlite3_context* context, int count, sqlite3_value** arguments) {
    auto const* name = static_cast<char const*>(sqlite3_user_data(context));
    if (count > 0) {
        if (auto wide = too_wide(arguments, count)) {
            auto message = std::string(name) + " width or precision " + std::to_string(*wide) +
                           " is larger than the longest value, " + std::to_string(max_value_bytes) + " bytes";
            return sqlite3_result_error(context, message.c_str(), -1);
        }
    }
    OriginalFunctions::of_this_thread().call(name, context, count, arguments);
}

void bounded_printf(sqlite3_context* context, int count, sqlite3_value** arguments) {
    as_sqlite_function(context, [&] { bounded_printf_unguarded(context, count, arguments); });
}

// Puts the bounded replacements in place of SQLite's own functions on the connection.
void replace_unbounded_functions(sqlite3* db) {
    using Function = void (*)(sqlite3_context*, int, sqlite3_value**);
    struct Replacement {
        char const* name;
        int arguments;
        Function function;
    } static constexpr replacements[] = {
        // like(pattern, text[, escape]) and glob(pattern, text); instr(text, part);
        // replace(text, part, by); trim(text, characters) and its two sides.
        {"like", 2, bounded_by_lengths<1, 0>},    {"like", 3, bounded_by_lengths<1, 0>},
        {"glob", 2, bounded_by_lengths<1, 0>},    {"instr", 2, bounded_by_lengths<0, 1>},
        {"replace", 3, bounded_by_lengths<0, 1>}, {"trim", 2, bounded_by_lengths<0, 1>},
        {"ltrim", 2, bounded_by_lengths<0, 1>},   {"rtrim", 2, bounded_by_lengths<0, 1>},
        {"printf", -1, bounded_printf},           {"format", -1, bounded_printf},
    };
    for (auto const& replacement : replacements)
        sqlite3_create_function_v2(db, replacement.name, replacement.arguments,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   const_cast<char*>(replacement.name), replacement.function, nullptr,
                                   nullptr, nullptr);
}

} // namespace

ErrorOr<sqlite3*> open_confined_database(std::string const& path, std::string const& temp_folder) {
    bool temporary_files_kept = !temp_folder.empty() && keep_temporary_files_in(temp_folder);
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
    // The two-argument fts3_tokenizer takes a tokenizer as a raw address: a statement could make SQLite call
    // any address it names.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    // No statement may deliberately corrupt the file (writable_schema, journal_mode=OFF, shadow tables).
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // VACUUM INTO attaches its target internally; the limit stops it along with ATTACH.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    // Every value fits an answer, and no single function call (printf, zeroblob, replace) works on more.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(max_value_bytes));
    sqlite3_set_authorizer(db, authorize, nullptr);
    replace_unbounded_functions(db);
    // Without its own folder, temporary storage stays in memory rather than in the system's folders.
    if (!temp_folder.empty() && !temporary_files_kept)
        sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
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

thread_local WorkTimeCheck t_time_check = nullptr;
thread_local void* t_time_check_data = nullptr;

bool time_is_up() {
    return t_time_check && t_time_check(t_time_check_data) != 0;
}

Error interrupted() {
    return Error::with_kind("Database", "error returned from database: (code: " +
                                            std::to_string(SQLITE_INTERRUPT) + ") interrupted");
}

// Writes the JSON text of one column value to `text`: blobs straight as their byte values, without a
// JSON value per byte on the way.
void write_column_value(std::string& text, sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        text += std::to_string(sqlite3_column_int64(statement, column));
        return;
    case SQLITE_FLOAT:
        text += json_text(json(sqlite3_column_double(statement, column)));
        return;
    case SQLITE_TEXT: {
        auto const* characters = reinterpret_cast<char const*>(sqlite3_column_text(statement, column));
        text += json_text(json(std::string(characters, sqlite3_column_bytes(statement, column))));
        return;
    }
    case SQLITE_BLOB: {
        // The text of each byte value, made once.
        static auto const s_byte_texts = [] {
            std::array<std::string, 256> texts;
            for (int value = 0; value < 256; ++value)
                texts[value] = std::to_string(value);
            return texts;
        }();
        auto const* bytes = static_cast<std::uint8_t const*>(sqlite3_column_blob(statement, column));
        auto size = std::size_t(sqlite3_column_bytes(statement, column));
        text.reserve(text.size() + 2 + size * 2);
        text += '[';
        for (std::size_t i = 0; i < size; ++i) {
            if (i)
                text += ',';
            text += s_byte_texts[bytes[i]];
        }
        text += ']';
        return;
    }
    default:
        text += "null";
    }
}

Error answer_too_large(std::string const& what) {
    return Error::with_kind("Database", "the answer of the query is larger than " + what +
                                            ": ask for fewer rows or smaller values");
}

// Runs every statement of the query in turn; the values fill the placeholders in order across
// them. `on_row` sees each result row, and whether it is the first of its statement.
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
        if (time_is_up())
            return interrupted();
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
        bool first_row = true;
        for (;;) {
            int status = sqlite3_step(statement.get());
            if (status == SQLITE_DONE)
                break;
            if (status != SQLITE_ROW)
                return database_error(db);
            TRY(on_row(statement.get(), first_row));
            first_row = false;
            if (time_is_up())
                return interrupted();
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
        if (time_is_up())
            return interrupted();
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

void check_work_time_with(WorkTimeCheck check, void* data) {
    t_time_check = check;
    t_time_check_data = data;
}

ErrorOr<json> execute_statements(sqlite3* db, std::string const& query, json const& values) {
    auto changes_before = sqlite3_total_changes64(db);
    TRY(run_statements(db, query, values, [](sqlite3_stmt*, bool) -> ErrorOr<void> { return {}; }));
    // total_changes counts every statement of the query; changes() only the last one.
    auto affected = sqlite3_total_changes64(db) - changes_before;
    return json::array({affected, sqlite3_last_insert_rowid(db)});
}

// The most text a column value can take in an answer: four bytes per blob byte ("255,"), and a text
// escaped as \uXXXX at worst.
static std::size_t answer_bytes_of(sqlite3_stmt* statement, int column) {
    auto size = std::size_t(sqlite3_column_bytes(statement, column));
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_BLOB:
        return 4 * size + 2;
    case SQLITE_TEXT:
        return size + size / 8 + 2;
    default:
        return 32;
    }
}

ErrorOr<std::string> select_rows(sqlite3* db, std::string const& query, json const& values,
                                 AnswerReservation* reservation) {
    std::string text = "[";
    std::size_t rows = 0;
    // The keys of the statement that answers now, as JSON text: `"name":`.
    std::vector<std::string> keys;
    TRY(run_statements(db, query, values, [&](sqlite3_stmt* statement, bool first_row) -> ErrorOr<void> {
        if (++rows > max_answer_rows)
            return answer_too_large(std::to_string(max_answer_rows) + " rows");
        int columns = sqlite3_column_count(statement);
        if (first_row) {
            keys.clear();
            for (int column = 0; column < columns; ++column) {
                auto const* name = sqlite3_column_name(statement, column);
                keys.push_back(json_text(json(std::string(name ? name : ""))) + ":");
            }
        }
        if (rows > 1)
            text += ',';
        text += '{';
        for (int column = 0; column < columns; ++column) {
            if (column)
                text += ',';
            text += keys[std::size_t(column)];
            if (reservation && !reservation->grow_to(text.size() + answer_bytes_of(statement, column)))
                return Error::with_kind("Database",
                                        "the answers of the SQL service would take more than " +
                                            std::to_string(max_answers_bytes) +
                                            " bytes of memory together: try again once others are sent");
            write_column_value(text, statement, column);
            if (text.size() > max_answer_bytes)
                return answer_too_large(std::to_string(max_answer_bytes) + " bytes");
        }
        text += '}';
        return {};
    }));
    text += ']';
    // Moved, never copied: an answer may be a quarter of a gigabyte.
    return ErrorOr<std::string>(std::move(text));
}

} // namespace tourvane
