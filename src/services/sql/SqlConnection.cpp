#include "services/sql/SqlConnection.h"

#include "services/sql/SqlStatements.h"

#include <pthread.h>

namespace tourvane {

ErrorOr<std::unique_ptr<SqlConnection>> SqlConnection::open(std::string const& path) {
    auto* database = TRY(open_confined_database(path));
    return std::unique_ptr<SqlConnection>(new SqlConnection(database));
}

SqlConnection::SqlConnection(sqlite3* database) : m_database(database) {
    m_thread = std::thread([this] { run(); });
}

SqlConnection::~SqlConnection() {
    close();
}

bool SqlConnection::submit(std::function<void(sqlite3*)> work) {
    {
        std::lock_guard guard(m_lock);
        if (m_closing)
            return false;
        m_queue.push_back(std::move(work));
    }
    m_work_arrived.notify_one();
    return true;
}

void SqlConnection::close() {
    {
        std::lock_guard guard(m_lock);
        m_closing = true;
    }
    m_work_arrived.notify_one();
    std::lock_guard join_guard(m_join_lock);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool SqlConnection::is_closed() const {
    std::lock_guard guard(m_lock);
    return m_closing;
}

void SqlConnection::run() {
    pthread_setname_np(pthread_self(), "sql-connection");
    for (;;) {
        std::function<void(sqlite3*)> work;
        {
            std::unique_lock guard(m_lock);
            m_work_arrived.wait(guard, [this] { return m_closing || !m_queue.empty(); });
            if (m_queue.empty())
                break; // closing and drained
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work(m_database);
    }
    sqlite3_close_v2(m_database);
}

} // namespace tourvane
