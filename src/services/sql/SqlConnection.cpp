#include "services/sql/SqlConnection.h"

#include "common/Log.h"
#include "services/sql/SqlStatements.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace tourvane {

using Clock = std::chrono::steady_clock;

// Shared by the connection object and its thread: a thread that outlives a close that stopped
// waiting for it still finds everything it uses.
struct SqlConnection::State {
    sqlite3* database{nullptr};
    SqlTimeLimits limits;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void(sqlite3*)>> queue;
    bool closing{false};
    bool ended{false};
    // When the work that runs now must stop (its own limit, or the close deadline); read by the
    // progress handler on the connection's thread.
    std::atomic<Clock::rep> deadline{Clock::time_point::max().time_since_epoch().count()};
    std::atomic<Clock::rep> close_deadline{Clock::time_point::max().time_since_epoch().count()};
};

namespace {

// SQLite calls this every few hundred virtual-machine steps; a non-zero answer interrupts the statement.
int past_deadline(void* data) {
    auto const& state = *static_cast<SqlConnection::State*>(data);
    auto now = Clock::now().time_since_epoch().count();
    return now > state.deadline.load(std::memory_order_relaxed) ||
           now > state.close_deadline.load(std::memory_order_relaxed);
}

void run(std::shared_ptr<SqlConnection::State> state) {
    pthread_setname_np(pthread_self(), "sql-connection");
    // Between statements and between a batch's rows, where SQLite's progress handler does not run.
    check_work_time_with(past_deadline, state.get());
    for (;;) {
        std::function<void(sqlite3*)> work;
        {
            std::unique_lock guard(state->lock);
            state->changed.wait(guard, [&] { return state->closing || !state->queue.empty(); });
            if (state->queue.empty())
                break; // closing and drained
            work = std::move(state->queue.front());
            state->queue.pop_front();
        }
        state->deadline = (Clock::now() + state->limits.work).time_since_epoch().count();
        work(state->database);
        state->deadline = Clock::time_point::max().time_since_epoch().count();
    }
    std::lock_guard guard(state->lock);
    sqlite3_close_v2(state->database);
    state->database = nullptr;
    state->ended = true;
    state->changed.notify_all();
}

} // namespace

ErrorOr<std::unique_ptr<SqlConnection>> SqlConnection::open(std::string const& path, SqlTimeLimits limits,
                                                            std::string const& temp_folder) {
    auto state = std::make_shared<State>();
    state->database = TRY(open_confined_database(path, temp_folder));
    state->limits = limits;
    sqlite3_progress_handler(state->database, 200, past_deadline, state.get());
    return std::unique_ptr<SqlConnection>(new SqlConnection(std::move(state)));
}

SqlConnection::SqlConnection(std::shared_ptr<State> state) : m_state(std::move(state)) {
    std::thread([state = m_state] { run(state); }).detach();
}

SqlConnection::~SqlConnection() {
    close();
}

bool SqlConnection::submit(std::function<void(sqlite3*)> work) {
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->closing)
            return false;
        m_state->queue.push_back(std::move(work));
    }
    m_state->changed.notify_all();
    return true;
}

void SqlConnection::close() {
    begin_close();
    wait_closed(Clock::now() + 2 * m_state->limits.close_grace);
}

void SqlConnection::begin_close() {
    std::lock_guard guard(m_state->lock);
    if (m_state->closing)
        return;
    m_state->closing = true;
    m_state->close_deadline = (Clock::now() + m_state->limits.close_grace).time_since_epoch().count();
    m_state->changed.notify_all();
}

void SqlConnection::wait_closed(Clock::time_point until) {
    std::unique_lock guard(m_state->lock);
    // The progress handler stops SQLite's own work at the close deadline; work stuck elsewhere is
    // left to end with the process.
    if (!m_state->changed.wait_until(guard, until, [this] { return m_state->ended; }))
        log_line("SQL", "a database connection did not close in time; its thread is left to end on its own");
}

void SqlConnection::close_together(std::vector<std::shared_ptr<SqlConnection>> const& connections) {
    auto longest = std::chrono::milliseconds(0);
    for (auto const& connection : connections) {
        connection->begin_close();
        longest = std::max(longest, connection->m_state->limits.close_grace);
    }
    auto until = Clock::now() + 2 * longest;
    for (auto const& connection : connections)
        connection->wait_closed(until);
}

bool SqlConnection::is_closed() const {
    std::lock_guard guard(m_state->lock);
    return m_state->closing;
}

} // namespace tourvane
