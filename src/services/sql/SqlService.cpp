/*
 * Answers the pages' database commands by looking up the named connection and queueing the work on
 * that connection's own thread, which answers through the call's responder. A name has to be
 * loaded before a statement can use it. The map of current connections and the list of replaced
 * ones that are still finishing are shared between calls and guarded by m_lock, which is not held
 * while a database opens or closes. Bulk writes sent as bytes take a separate path that puts off
 * parsing when a header names the database.
 */
#include "services/sql/SqlService.h"

#include "common/JsonText.h"
#include "common/Log.h"
#include "services/sql/SqlStatements.h"

#include <cerrno>
#include <filesystem>
#include <glib.h>
#include <thread>

namespace tourvane {

// How a call whose work stayed inside one SQLite call past its time limit is answered.
static std::function<void()> give_up_answer(std::shared_ptr<Responder> responder) {
    // Holds the responder by shared pointer, because the connection's watchdog runs this on its
    // own thread, long after the command handler has returned.
    return [responder] {
        responder->answer(
            InvokeAnswer::failure("error returned from database: (code: " + std::to_string(SQLITE_INTERRUPT) +
                                  ") interrupted: the statement ran past its time limit; the database goes "
                                  "on on a fresh connection"));
    };
}

// A bulk write whose body is bytes does not get this far: handle_command answers it before the
// table is consulted.
static CommandTable<SqlService> const s_sql_commands{
    command("load", &SqlService::load),
    command("execute", &SqlService::execute),
    command("select", &SqlService::select),
    command("close", &SqlService::close),
    command("execute_batch", &SqlService::execute_batch),
};

ErrorOr<SqlService::DatabaseArguments> SqlService::DatabaseArguments::decode(ArgumentReader& reader) {
    return DatabaseArguments{TRY(reader.string("db"))};
}

ErrorOr<SqlService::StatementArguments> SqlService::StatementArguments::decode(ArgumentReader& reader) {
    // Braced initialisation evaluates from left to right, so a call with several bad arguments is
    // refused for the first of db, query and values.
    return StatementArguments{TRY(reader.string("db")), TRY(reader.string("query")),
                              TRY(reader.array("values"))};
}

// Checks a bulk write's statements in place: a bulk write's rows are not copied to be checked.
static ErrorOr<void> check_batch_statements(ArgumentReader& reader, nlohmann::json const& statements) {
    for (std::size_t index = 0; index < statements.size(); ++index) {
        auto statement = TRY(reader.element("statements", index, statements[index]));
        // Read for its error alone; the text itself is taken from the statement when the batch
        // runs.
        TRY(statement.string("query"));
        auto const& element = statements[index];
        auto rows = element.find("rows");
        if (rows == element.end() || !rows->is_array())
            return statement.invalid("rows", "expected a sequence of rows");
        // Checks that every row is an array but not what the row holds. An empty rows array
        // passes.
        for (auto const& row : *rows) {
            if (!row.is_array())
                return statement.invalid("rows", "every row of values must be a sequence");
        }
    }
    return {};
}

ErrorOr<SqlService::BatchArguments> SqlService::BatchArguments::decode(ArgumentReader& reader) {
    // This copy of the arguments comes from a call that is only read; take_batch_arguments moves
    // the statements instead, for a body it may empty.
    BatchArguments arguments{TRY(reader.string("db")), TRY(reader.array("statements"))};
    TRY(check_batch_statements(reader, arguments.statements));
    return arguments;
}

// The arguments of a bulk write whose JSON body the caller owns: the statements are moved out of it.
static ErrorOr<SqlService::BatchArguments> take_batch_arguments(InvokeCall& call) {
    ArgumentReader reader(call);
    auto db = TRY(reader.string("db"));
    // Relies on the body holding JSON, which parsed_batch ensures by storing a JSON value even
    // when the text could not be parsed.
    auto* body = std::get_if<nlohmann::json>(&call.body);
    auto found = body->find("statements");
    // Missing or null statements count as an empty batch, not as an error.
    if (found == body->end() || found->is_null())
        return SqlService::BatchArguments{std::move(db), nlohmann::json::array()};
    if (!found->is_array())
        return reader.invalid("statements",
                              std::string("invalid type: ") + found->type_name() + ", expected a sequence");
    // The check has to come before the move below, which takes the contents out of the body.
    TRY(check_batch_statements(reader, *found));
    return SqlService::BatchArguments{std::move(db), std::move(*found)};
}

ErrorOr<SqlService::CloseArguments> SqlService::CloseArguments::decode(ArgumentReader& reader) {
    return CloseArguments{TRY(reader.optional_string("db"))};
}

// Waits for the connections to close, so destroying the service can block for as long as close_all
// does.
SqlService::~SqlService() {
    close_all();
}

bool SqlService::handle_command(InvokeCall const& call) {
    // A bulk write's arguments may come as the bytes of their JSON text: the web view hands a large
    // binary body to the shell several times faster than the same text.
    if (call.command == "execute_batch" && std::holds_alternative<Bytes>(call.body)) {
        auto named = call.header(batch_database_header);
        if (!named.empty()) {
            // Gives null when the header has a malformed escape, and the header is then used as it
            // stands. With valid escapes, sqlite%3At.db becomes sqlite:t.db.
            g_autofree char* database = g_uri_unescape_string(named.c_str(), nullptr);
            execute_batch_text(call, database ? database : named);
            return true;
        }
        // Without the header the database is known only after parsing, so the text is parsed here
        // on the calling thread before anything can be queued.
        auto decoded = parsed_batch(call);
        auto arguments = decoded.is_error() ? ErrorOr<BatchArguments>(decoded.release_error())
                                            : take_batch_arguments(decoded.value());
        if (arguments.is_error())
            call.reject(arguments.error().message());
        else
            execute_batch(call, arguments.release_value());
        return true;
    }
    return s_sql_commands.dispatch(*this, call);
}

// Builds a second call around the parsed body that shares the first call's responder. Only the
// fields set here are carried over; the headers and webview_label are not.
ErrorOr<InvokeCall> SqlService::parsed_batch(InvokeCall const& call) {
    InvokeCall decoded;
    decoded.command = call.command;
    decoded.full_name = call.full_name;
    decoded.responder = call.responder;
    // The same bounded reader as every JSON body; a text that is not JSON reads as no arguments.
    auto body = read_bounded_json(std::get<Bytes>(call.body));
    // Errors other than bad syntax are passed on as they are. Bad syntax becomes a null body
    // below, so the argument checks word the refusal.
    if (body.is_error() && body.error().kind() != "JsonSyntax")
        return body.release_error();
    decoded.body = body.is_error() ? nlohmann::json() : body.release_value();
    return decoded;
}

void SqlService::execute_batch_text(InvokeCall const& call, std::string const& db) {
    // The header's name chooses the connection before the text has been read, which is why the
    // work compares it with the name in the arguments before running any statement.
    auto connection = connection_of(db);
    if (!connection)
        return call.reject("database " + db + " not loaded");
    // The text is read on the connection's thread, just before the batch runs there: the main thread
    // only queues it, and batches still run in the order they came.
    auto responder = call.responder;
    // The work keeps its own copies of the call and the name. The batch read from the text holds
    // views into the copied call's bytes, so that copy has to live until the batch has run. It
    // does not capture the service, so it can run without it.
    bool queued = connection->submit(
        [responder, call, db](sqlite3* database) {
            auto answer = [&](ErrorOr<nlohmann::json> result) {
                responder->answer(result.is_error() ? InvokeAnswer::failure(result.error().message())
                                                    : InvokeAnswer::success(result.value()));
            };
            auto wrong_database = [&](std::string const& named) {
                return InvokeAnswer::failure("the " + std::string(batch_database_header) + " header names " +
                                             db + ", the arguments " + named);
            };
            // The usual shape is read straight from the text; anything else as JSON, which says what is
            // wrong.
            if (auto batch = read_batch_text(std::get<Bytes>(call.body))) {
                // Refused before the first statement runs, so a batch meant for one database is
                // not written to another.
                if (batch->db != db)
                    return responder->answer(wrong_database(batch->db));
                return answer(tourvane::execute_batch(database, *batch));
            }
            // Reached when the direct reader returned null. The bytes are parsed again from the
            // start, and valid JSON of another shape can still run as a batch.
            auto decoded = parsed_batch(call);
            auto arguments = decoded.is_error() ? ErrorOr<BatchArguments>(decoded.release_error())
                                                : take_batch_arguments(decoded.value());
            if (arguments.is_error())
                return responder->answer(InvokeAnswer::failure(arguments.error().message()));
            if (arguments.value().db != db)
                return responder->answer(wrong_database(arguments.value().db));
            answer(tourvane::execute_batch(database, arguments.value().statements));
        },
        give_up_answer(responder));
    // submit refuses work once the connection is closing. The queued work will then never run, so
    // the call has to be answered here.
    if (!queued)
        call.reject("attempted to acquire a connection on a closed pool");
}

// Turns a name such as sqlite:t.db into the path of t.db in the configuration folder. A name with
// no colon, or with another scheme before it, is refused.
ErrorOr<std::string> SqlService::database_path(std::string const& name) const {
    auto colon = name.find(':');
    if (colon == std::string::npos || name.substr(0, colon) != "sqlite")
        return Error::with_kind("Sql", "invalid connection url: " + name);
    // Takes all that follows the first colon, so sqlite:a:b.db means the file a:b.db. In the check
    // below, the explicit length 3 keeps the zero character in the refused set; without it the
    // string would end before that character.
    auto file = name.substr(colon + 1);
    // Only a plain file name: the database stays in the configuration folder.
    if (file.empty() || file == "." || file == ".." ||
        file.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
        file.find('?') != std::string::npos)
        return Error::with_kind("Sql", "invalid connection url: " + name +
                                           " (the database must be a file name in the configuration folder)");
    return m_environment->folders.config() + "/" + file;
}

std::string SqlService::temp_folder() const {
    // Not in the folder of the databases: that one is the pages' to change, and a page that removed
    // the folder would send SQLite's temporary files to the system's folders.
    return m_environment->folders.cache() + "/sqlite-temp";
}

// The caller must hold m_lock, since this reads both collections and also drops retired
// connections that have ended.
std::size_t SqlService::databases_held_by(std::string const& page) {
    std::erase_if(m_retiring, [](Loaded const& loaded) { return loaded.connection->has_ended(); });
    std::size_t held = 0;
    // Adds one for each match. A page with two open databases, the app store and one replaced
    // connection still finishing holds 3.
    for (auto const& [name, loaded] : m_databases)
        held += name != app_store && loaded.page == page && !loaded.connection->has_ended();
    // Replaced connections count until their threads end, so loading one name over and over cannot
    // get round the limit.
    for (auto const& loaded : m_retiring)
        held += loaded.page == page;
    return held;
}

void SqlService::load(InvokeCall const& call, DatabaseArguments arguments) {
    auto path = database_path(arguments.db);
    if (path.is_error())
        return call.reject(path.error().message());
    if (arguments.db != app_store) {
        // The lock covers just the count and is released before the folders are made and the
        // database is opened, so other calls are not held up by the disk.
        std::lock_guard guard(m_lock);
        if (databases_held_by(call.webview_label) >= max_databases_per_page)
            return call.reject("too many databases are open: a page may hold " +
                               std::to_string(max_databases_per_page) + " at once besides " + app_store +
                               "; close one before loading " + arguments.db);
    }
    std::error_code error;
    std::filesystem::create_directories(m_environment->folders.config(), error);
    if (error)
        return call.reject("Couldn't create app config dir: " + error.message());
    std::filesystem::create_directories(m_environment->folders.cache(), error);
    // Opened before the map is touched: if this fails, a connection already loaded under the name
    // stays in use.
    auto connection = SqlConnection::open(path.value(), m_limits, temp_folder());
    if (connection.is_error())
        return call.reject(connection.error().message());
    std::shared_ptr<SqlConnection> replaced;
    {
        std::lock_guard guard(m_lock);
        // Closed databases of other names are forgotten once there are many: a page that loads and
        // closes name after name keeps nothing.
        if (m_databases.size() >= 4 * max_databases_per_page)
            std::erase_if(m_databases, [&](auto const& entry) {
                // The name being loaded is kept even if its connection has ended, because its slot
                // is replaced just below.
                return entry.first != arguments.db && entry.second.connection->has_ended();
            });
        // Creates an empty slot for a new name, hence the null checks on the old connection.
        auto& slot = m_databases[arguments.db];
        // The app store is left out because it does not count towards a page's limit. The copy
        // must be made before the next line empties the slot.
        if (slot.connection && arguments.db != app_store)
            m_retiring.push_back(slot);
        replaced = std::move(slot.connection);
        // The database now counts against the page that loaded it last, whichever page loaded it
        // before.
        slot = {connection.release_value(), call.webview_label};
    }
    // close can wait up to twice the close grace. The thread's shared pointer keeps the old
    // connection alive until then.
    if (replaced) // lets its queued statements finish away from the caller's thread
        std::thread([replaced] { replaced->close(); }).detach();
    call.resolve(arguments.db);
}

void SqlService::execute(InvokeCall const& call, StatementArguments arguments) {
    run_statement(call, std::move(arguments), Kind::Execute);
}

void SqlService::select(InvokeCall const& call, StatementArguments arguments) {
    run_statement(call, std::move(arguments), Kind::Select);
}

// Hands out a shared pointer, so the connection stays valid after the lock is released even if
// another load replaces it. A submit to a connection that is closing returns false.
std::shared_ptr<SqlConnection> SqlService::connection_of(std::string const& db) {
    std::lock_guard guard(m_lock);
    auto found = m_databases.find(db);
    return found == m_databases.end() ? nullptr : found->second.connection;
}

void SqlService::execute_batch(InvokeCall const& call, BatchArguments arguments) {
    auto connection = connection_of(arguments.db);
    if (!connection)
        return call.reject("database " + arguments.db + " not loaded");
    auto responder = call.responder;
    bool queued = connection->submit(
        [responder, statements = std::move(arguments.statements)](sqlite3* db) {
            auto result = tourvane::execute_batch(db, statements);
            responder->answer(result.is_error() ? InvokeAnswer::failure(result.error().message())
                                                : InvokeAnswer::success(result.value()));
        },
        give_up_answer(responder));
    if (!queued)
        call.reject("attempted to acquire a connection on a closed pool");
}

void SqlService::run_statement(InvokeCall const& call, StatementArguments arguments, Kind kind) {
    auto connection = connection_of(arguments.db);
    if (!connection)
        return call.reject("database " + arguments.db + " not loaded");
    auto responder = call.responder;
    // The arguments move into the work, and the database name is not needed after the lookup
    // above.
    bool queued = connection->submit(
        [responder, arguments = std::move(arguments), kind](sqlite3* db) {
            if (kind == Kind::Execute) {
                auto result = execute_statements(db, arguments.query, arguments.values);
                responder->answer(result.is_error() ? InvokeAnswer::failure(result.error().message())
                                                    : InvokeAnswer::success(result.value()));
            } else {
                // select_rows grows this reservation as the answer is written. On success share
                // moves it into the answer, which keeps the bytes counted until it is released; on
                // failure the local object gives them back at the end of this block.
                AnswerReservation reservation;
                auto rows = select_rows(db, arguments.query, arguments.values, &reservation);
                responder->answer(rows.is_error()
                                      ? InvokeAnswer::failure(rows.error().message())
                                      : InvokeAnswer::success_text(std::move(rows.value()),
                                                                   std::move(reservation).share()));
            }
        },
        give_up_answer(responder));
    if (!queued)
        call.reject("attempted to acquire a connection on a closed pool");
}

void SqlService::close(InvokeCall const& call, CloseArguments arguments) {
    std::vector<std::shared_ptr<SqlConnection>> closing;
    {
        std::lock_guard guard(m_lock);
        // With a name, closes that one database; without one, closes each current database,
        // leaving out replaced ones that are already closing.
        if (arguments.db) {
            auto found = m_databases.find(*arguments.db);
            if (found == m_databases.end())
                return call.reject("database " + *arguments.db + " not loaded");
            // The entry stays in the map, so a later statement is told that the pool is closed,
            // not that the database is not loaded, and closing the name again succeeds.
            closing.push_back(found->second.connection);
        } else {
            for (auto& [name, loaded] : m_databases)
                closing.push_back(loaded.connection);
        }
    }
    // The thread outlives this call, so it takes the responder and not the reference to the call.
    auto responder = call.responder;
    // Closing waits for queued statements: off the calling (main) thread.
    std::thread([closing = std::move(closing), responder] {
        SqlConnection::close_together(closing);
        responder->answer(InvokeAnswer::success(true));
    }).detach();
}

// Blocks the calling thread until the connections end or the shared deadline passes: six seconds
// with the default grace of three. It can run at exit and again in the destructor; a connection
// that has ended is not waited for again.
void SqlService::close_all() {
    std::vector<std::shared_ptr<SqlConnection>> closing;
    {
        std::lock_guard guard(m_lock);
        for (auto& [name, loaded] : m_databases)
            closing.push_back(loaded.connection);
        // Replaced connections may still be working through their queues, so they are given the
        // same time to finish.
        for (auto& loaded : m_retiring)
            closing.push_back(loaded.connection);
    }
    // Runs after m_lock is released, so calls that need the map are not held up by the wait.
    SqlConnection::close_together(closing);
}

void SqlService::on_run_event(Application&, RunEvent& event) {
    if (event.kind == RunEvent::Kind::Exit)
        close_all();
}

} // namespace tourvane
