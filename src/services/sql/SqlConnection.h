// One SQLite connection with a worker thread of its own: every statement on the database runs
// on that thread, in the order the calls arrived, so the main thread never waits for the disk.
//
//     auto connection = TRY(SqlConnection::open("/home/u/.local/share/com.tourvane.desktop/tourvane.db"));
//     connection->submit([](sqlite3* db) { ... });   // false once closed
//     connection->close();                          // runs queued work, closes, joins the thread
#pragma once

#include "common/ErrorOr.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>

namespace tourvane {

class SqlConnection {
public:
    static ErrorOr<std::unique_ptr<SqlConnection>> open(std::string const& path);
    ~SqlConnection();

    // Queues work for the connection's thread; refused (false) after close().
    bool submit(std::function<void(sqlite3*)>);
    // Lets queued work finish, closes the connection and waits for the thread to end.
    void close();
    bool is_closed() const;

private:
    explicit SqlConnection(sqlite3*);
    void run();

    sqlite3* m_database;
    mutable std::mutex m_lock;
    std::condition_variable m_work_arrived;
    std::deque<std::function<void(sqlite3*)>> m_queue;
    bool m_closing{false};
    std::mutex m_join_lock;
    std::thread m_thread;
};

} // namespace tourvane
