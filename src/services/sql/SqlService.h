// The `sql` service: SQLite databases in the application's configuration folder, one
// connection per database with a worker thread of its own.
//
// Commands (all JSON): load {db} -> db; execute {db, query, values} -> [rows affected, last
// row id]; select {db, query, values} -> [{column: value, ...}]; close {db?} -> true;
// execute_batch {db, statements: [{query, rows: [[values], ...]}]} -> per statement, per row
// [rows affected, last row id] or the row's error text, all in one transaction (bulk writes).
// A database name is "sqlite:" + a plain file name: it can name no other folder. execute_batch's
// arguments may also come as the bytes of their JSON text; with the database named (percent-encoded)
// in the `sql-database` header as well, that text is read on the database's own thread.
// An answer of select is bounded in rows and bytes and every value in length (SqlStatements.h);
// SQLite's temporary files go to a folder of the service's own in the cache folder, outside every
// folder a page may change.
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"
#include "services/common/ServiceEnvironment.h"
#include "services/sql/SqlConnection.h"

#include <map>
#include <memory>
#include <mutex>

namespace tourvane {

class SqlService final : public NativeService, public CommandHandler {
public:
    // The request header naming the database of a bulk write sent as bytes.
    static constexpr char const* batch_database_header = "sql-database";
    // The application's own store: always loadable, whatever else a page holds.
    static constexpr char const* app_store = "sqlite:tourvane.db";
    // Databases one page may hold open at once (a replaced one counts until its thread has ended),
    // the application's store aside: each is a thread and a few descriptors.
    static constexpr std::size_t max_databases_per_page = 8;

    explicit SqlService(std::shared_ptr<ServiceEnvironment> environment)
        : m_environment(std::move(environment)) {}
    ~SqlService() override;

    std::string_view name() const override { return "sql"; }
    void on_run_event(Application&, RunEvent&) override;
    bool handle_command(InvokeCall const&) override;

    struct DatabaseArguments {
        std::string db;
        static ErrorOr<DatabaseArguments> decode(ArgumentReader&);
    };
    struct StatementArguments {
        std::string db;
        std::string query;
        nlohmann::json values;
        static ErrorOr<StatementArguments> decode(ArgumentReader&);
    };
    struct BatchArguments {
        std::string db;
        // [{"query": text, "rows": [[value, ...], ...]}, ...], checked by decode.
        nlohmann::json statements;
        static ErrorOr<BatchArguments> decode(ArgumentReader&);
    };
    struct CloseArguments {
        std::optional<std::string> db;
        static ErrorOr<CloseArguments> decode(ArgumentReader&);
    };

    void load(InvokeCall const&, DatabaseArguments);
    void execute(InvokeCall const&, StatementArguments);
    void select(InvokeCall const&, StatementArguments);
    void execute_batch(InvokeCall const&, BatchArguments);
    void close(InvokeCall const&, CloseArguments);

    // Closes every connection and waits until each is closed (the exit hook).
    void close_all();

    // Time limits of the connections that load opens from now on.
    void set_time_limits(SqlTimeLimits limits) { m_limits = limits; }
    // Where SQLite's temporary files go: a folder inside the configuration folder.
    std::string temp_folder() const;

    // The database file a name stands for: "sqlite:tourvane.db" -> <config folder>/tourvane.db.
    ErrorOr<std::string> database_path(std::string const& name) const;

private:
    enum class Kind {
        Execute,
        Select,
    };
    void run_statement(InvokeCall const&, StatementArguments, Kind);
    // A bulk write sent as the bytes of its JSON text for the named database: read and run on that
    // database's thread.
    void execute_batch_text(InvokeCall const&, std::string const& db);
    // The call with its bytes read as JSON by the bounded reader.
    static ErrorOr<InvokeCall> parsed_batch(InvokeCall const&);
    // The open connection of a loaded database, or null.
    std::shared_ptr<SqlConnection> connection_of(std::string const& db);

    std::shared_ptr<ServiceEnvironment> m_environment;
    SqlTimeLimits m_limits;
    std::mutex m_lock;
    struct Loaded {
        std::shared_ptr<SqlConnection> connection;
        // The label of the web view that loaded it.
        std::string page;
    };
    // How many databases the page holds open or still closing, the application's store aside.
    std::size_t databases_held_by(std::string const& page);
    // Closed connections stay until a later load of the same name replaces them.
    std::map<std::string, Loaded> m_databases;
    // Replaced connections until their threads have ended.
    std::vector<Loaded> m_retiring;
};

} // namespace tourvane
