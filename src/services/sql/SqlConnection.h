// One SQLite connection with a worker thread of its own: every statement on the database runs
// on that thread, in the order the calls arrived, so the main thread never waits for the disk.
// Every piece of work runs under a time limit (SQLite's progress handler interrupts it), and
// closing gives what is queued a short grace, interrupts what still runs after it and never
// waits for the thread longer than that. Work stuck inside one call past its limit is given up and
// the database goes on on a fresh connection (give_up_grace).
//
//     auto connection = TRY(SqlConnection::open("/home/u/.local/share/com.tourvane.desktop/tourvane.db"));
//     connection->submit([](sqlite3* db) { ... });   // false once closed
//     connection->close();                          // runs queued work, closes, joins the thread
#pragma once

#include "common/ErrorOr.h"

#include <chrono>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace tourvane {

struct SqlTimeLimits {
    // How long one piece of submitted work (a statement, a query of several, a batch) may run.
    std::chrono::milliseconds work{std::chrono::minutes(2)};
    // How long close() lets queued and running work go on before interrupting it, and then
    // how long it waits for the thread before leaving it to end on its own.
    std::chrono::milliseconds close_grace{std::chrono::seconds(3)};
};

class SqlConnection {
public:
    // `temp_folder`: where SQLite writes the connection's temporary files (empty: SQLite's choice).
    static ErrorOr<std::unique_ptr<SqlConnection>> open(std::string const& path, SqlTimeLimits = {},
                                                        std::string const& temp_folder = {});
    ~SqlConnection();

    // How long past its time limit work may stay inside one call of SQLite (where the progress
    // handler cannot stop it) before it is given up: `give_up` answers its caller, and the work
    // queued behind it moves to a fresh connection on the same file that takes over this object.
    static constexpr std::chrono::milliseconds give_up_grace{1000};

    // Queues work for the connection's thread; refused (false) after close().
    bool submit(std::function<void(sqlite3*)>, std::function<void()> give_up = {});
    // Lets queued work finish within the close grace, interrupts what runs beyond it, closes the
    // connection and waits for the thread, never longer than twice the grace.
    void close();
    bool is_closed() const;
    // Whether the thread has closed the connection and ended.
    bool has_ended() const;
    // Closes several connections in the time of one: each is told first that it closes (its grace
    // starts), then each is waited for, all within one shared deadline.
    static void close_together(std::vector<std::shared_ptr<SqlConnection>> const&);

    struct State;

private:
    explicit SqlConnection(std::shared_ptr<State>);
    // The state that holds the database now: the last fresh connection that took over.
    std::shared_ptr<State> current() const;
    // Starts the close: refuses new work and sets the close deadline; does not wait.
    void begin_close();
    // Waits until the thread has closed the connection, at the longest until `until`.
    void wait_closed(std::chrono::steady_clock::time_point until);
    std::shared_ptr<State> m_state;
};

} // namespace tourvane
