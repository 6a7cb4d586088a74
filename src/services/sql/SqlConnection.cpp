#include "services/sql/SqlConnection.h"

#include "common/Log.h"
#include "services/sql/SqlMemory.h"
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
    std::string path;
    std::string temp_folder;
    struct Item {
        std::function<void(sqlite3*)> work;
        std::function<void()> give_up;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> queue;
    bool closing{false};
    bool ended{false};
    // The work that runs now, and how to answer it when it is given up.
    bool running{false};
    std::function<void()> running_give_up;
    // The fresh connection that took over the database when work here ran past its limit.
    std::shared_ptr<State> successor;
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
        SqlConnection::State::Item item;
        {
            std::unique_lock guard(state->lock);
            state->changed.wait(guard, [&] { return state->closing || !state->queue.empty(); });
            if (state->queue.empty())
                break; // closing and drained
            item = std::move(state->queue.front());
            state->queue.pop_front();
            state->running = true;
            state->running_give_up = std::move(item.give_up);
            state->deadline = (Clock::now() + state->limits.work).time_since_epoch().count();
        }
        item.work(state->database);
        std::lock_guard guard(state->lock);
        state->running = false;
        state->running_give_up = {};
        state->deadline = Clock::time_point::max().time_since_epoch().count();
    }
    std::lock_guard guard(state->lock);
    sqlite3_close_v2(state->database);
    state->database = nullptr;
    state->ended = true;
    state->changed.notify_all();
}

std::shared_ptr<SqlConnection::State> open_state(std::string const& path, SqlTimeLimits limits,
                                                 std::string const& temp_folder, ErrorOr<void>& opened) {
    limit_sqlite_heap();
    auto state = std::make_shared<SqlConnection::State>();
    auto database = open_confined_database(path, temp_folder);
    if (database.is_error()) {
        opened = database.release_error();
        return nullptr;
    }
    state->database = database.value();
    state->limits = limits;
    state->path = path;
    state->temp_folder = temp_folder;
    sqlite3_progress_handler(state->database, 200, past_deadline, state.get());
    return state;
}

void start_thread(std::shared_ptr<SqlConnection::State>);

// Work that stays inside one call of SQLite past its limit (a function working on huge values never
// returns to where the progress handler runs) is given up: its caller is answered, and what waits
// behind it moves to a fresh connection on the same file, so that the database is never held. The
// old thread ends once the call returns.
class Watchdog {
public:
    static Watchdog& instance() {
        static auto* s_watchdog = new Watchdog; // lives to the end of the process, as its thread does
        return *s_watchdog;
    }
    void watch(std::shared_ptr<SqlConnection::State> const& state) {
        std::lock_guard guard(m_lock);
        std::erase_if(m_watched, [](auto const& weak) { return weak.expired(); });
        m_watched.push_back(state);
    }

private:
    Watchdog() {
        std::thread([this] {
            pthread_setname_np(pthread_self(), "sql-watchdog");
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::vector<std::shared_ptr<SqlConnection::State>> states;
                {
                    std::lock_guard guard(m_lock);
                    for (auto const& weak : m_watched)
                        if (auto state = weak.lock())
                            states.push_back(std::move(state));
                }
                for (auto const& state : states)
                    give_up_when_stuck(state);
            }
        }).detach();
    }

    static void give_up_when_stuck(std::shared_ptr<SqlConnection::State> const& state) {
        auto now = Clock::now();
        auto deadline = Clock::time_point(Clock::duration(state->deadline.load()));
        if (now < deadline + SqlConnection::give_up_grace)
            return;
        ErrorOr<void> opened;
        auto fresh = open_state(state->path, state->limits, state->temp_folder, opened);
        std::function<void()> give_up;
        {
            std::lock_guard guard(state->lock);
            if (!state->running || state->successor || state->ended ||
                Clock::time_point(Clock::duration(state->deadline.load())) != deadline)
                return;
            give_up = std::move(state->running_give_up);
            if (fresh) {
                fresh->queue = std::move(state->queue);
                state->queue.clear();
                state->successor = fresh;
            }
            state->closing = true;
            state->close_deadline = now.time_since_epoch().count();
            state->changed.notify_all();
        }
        log_line("SQL",
                 "a statement ran past its time limit inside one call; " +
                     std::string(fresh ? "the database goes on on a fresh connection"
                                       : "no fresh connection could be opened: " + opened.error().message()));
        if (give_up)
            give_up();
        if (fresh)
            start_thread(fresh);
    }

    std::mutex m_lock;
    std::vector<std::weak_ptr<SqlConnection::State>> m_watched;
};

void start_thread(std::shared_ptr<SqlConnection::State> state) {
    Watchdog::instance().watch(state);
    std::thread([state] { run(state); }).detach();
}

} // namespace

ErrorOr<std::unique_ptr<SqlConnection>> SqlConnection::open(std::string const& path, SqlTimeLimits limits,
                                                            std::string const& temp_folder) {
    ErrorOr<void> opened;
    auto state = open_state(path, limits, temp_folder, opened);
    if (!state)
        return opened.release_error();
    return std::unique_ptr<SqlConnection>(new SqlConnection(std::move(state)));
}

SqlConnection::SqlConnection(std::shared_ptr<State> state) : m_state(std::move(state)) {
    start_thread(m_state);
}

SqlConnection::~SqlConnection() {
    close();
}

std::shared_ptr<SqlConnection::State> SqlConnection::current() const {
    auto state = m_state;
    for (;;) {
        std::lock_guard guard(state->lock);
        if (!state->successor)
            return state;
        auto next = state->successor;
        state = std::move(next);
    }
}

bool SqlConnection::submit(std::function<void(sqlite3*)> work, std::function<void()> give_up) {
    auto state = current();
    {
        std::lock_guard guard(state->lock);
        if (state->successor) // taken over just now
            return submit(std::move(work), std::move(give_up));
        if (state->closing)
            return false;
        state->queue.push_back({std::move(work), std::move(give_up)});
    }
    state->changed.notify_all();
    return true;
}

void SqlConnection::close() {
    begin_close();
    wait_closed(Clock::now() + 2 * m_state->limits.close_grace);
}

void SqlConnection::begin_close() {
    auto state = current();
    std::lock_guard guard(state->lock);
    if (state->closing)
        return;
    state->closing = true;
    state->close_deadline = (Clock::now() + state->limits.close_grace).time_since_epoch().count();
    state->changed.notify_all();
}

void SqlConnection::wait_closed(Clock::time_point until) {
    // Connections given up before are not waited for: their call ends when it ends.
    auto state = current();
    std::unique_lock guard(state->lock);
    // The progress handler stops SQLite's own work at the close deadline; work stuck elsewhere is
    // left to end with the process.
    if (!state->changed.wait_until(guard, until, [&] { return state->ended; }))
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

bool SqlConnection::has_ended() const {
    auto state = current();
    std::lock_guard guard(state->lock);
    return state->ended;
}

bool SqlConnection::is_closed() const {
    auto state = current();
    std::lock_guard guard(state->lock);
    return state->closing;
}

} // namespace tourvane
