#pragma once
// libpq connections in a fixed pool, and running a request's statements as one
// transaction. Statements are sent in pipeline mode so a whole request costs a
// single round trip to the database when nothing needs deciding in between.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tv::db {

struct ConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnDeleter>;
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

using Param = std::optional<std::string>; // nullopt binds SQL NULL

struct Statement {
    std::string sql;
    std::vector<Param> params;
};

struct PgError {
    std::string sqlstate; // empty: the connection failed
    std::string message;
    std::string detail;
    std::string hint;
    // Only a connection that failed is lost. A statement the server refused
    // keeps its SQLSTATE, whatever its class: even a protocol violation (08P01,
    // say a bind of more values than the statement takes) leaves the
    // connection usable, and retrying the statement would only fail again.
    bool connectionLost() const { return sqlstate.empty(); }
};

// What a statement holding a NUL character in its text or a parameter gets
// instead of being sent: the database's own refusal of such text (22021).
PgError nulRefused();

class Result {
public:
    Result() = default;
    explicit Result(ResultPtr r) : r_(std::move(r)) {}
    int rows() const { return r_ ? PQntuples(r_.get()) : 0; }
    int columns() const { return r_ ? PQnfields(r_.get()) : 0; }
    bool isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_.get(), row, col),
                           static_cast<std::size_t>(PQgetlength(r_.get(), row, col)));
    }
    std::optional<std::string> optText(int row, int col) const {
        return isNull(row, col) ? std::nullopt : std::optional(text(row, col));
    }
    long long affected() const;

private:
    ResultPtr r_;
};

using Outcome = std::variant<std::vector<Result>, PgError>;

class Pool;

// One pooled connection and the statements prepared on it. Requests of the
// same shape send the same SQL text with other values, so each text is
// prepared once per connection and later only executed: the database skips
// parsing and, once it settles on a generic plan, planning.
struct PooledConnection {
    PGconn* pg = nullptr;
    std::unordered_map<std::string, std::string> prepared; // SQL text -> statement name
    std::uint64_t lastName = 0;
    void forgetPrepared() { prepared.clear(); }
};

// Whether a statement is worth preparing: queries and data changes, not
// transaction control or other utility commands.
bool preparable(const std::string& sql);

// A borrowed connection; goes back to the pool when destroyed.
class Lease {
public:
    Lease(Pool* pool, PooledConnection* conn) : pool_(pool), conn_(conn) {}
    Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(o.conn_) { o.conn_ = nullptr; }
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    PGconn* get() const { return conn_->pg; }

    // Runs the statements in one round trip inside one transaction.
    // commit=false leaves an explicit transaction open for finish(); the
    // statements are then preceded by BEGIN.
    Outcome pipeline(const std::vector<Statement>& statements, bool keepOpen = false);
    // Ends a transaction left open by pipeline(..., true).
    std::optional<PgError> finish(bool commit);
    Outcome exec(const Statement& statement); // one statement, own implicit transaction

    // Prepared statements kept per connection; past this many the connection
    // drops them all and starts again (texts vary with filter shapes).
    static constexpr std::size_t kMaxPrepared = 256;

private:
    Pool* pool_;
    PooledConnection* conn_;
};

class Pool {
public:
    Pool(std::string uri, int size);
    ~Pool();
    // Waits for a free connection (first come, first served); nullopt when the
    // database cannot be reached.
    std::optional<Lease> acquire();
    void release(PooledConnection* conn);
    // Requests waiting for a connection now.
    std::size_t waiting();

private:
    // A request waiting for a connection: handed one, or told to open one.
    struct Waiter {
        std::condition_variable woken;
        PooledConnection* given = nullptr;
        bool mayConnect = false;
    };
    PooledConnection* takeIdle(); // with mutex_ held; idle_ not empty
    PGconn* connect();
    void dropOne(); // a connection closed or never opened
    std::string uri_;
    std::mutex mutex_;
    std::deque<Waiter*> waiters_;
    std::vector<PooledConnection*> idle_;
    int total_ = 0;
    int size_;
};

// Opens one connection outside any pool (migrations, admin work).
std::variant<ConnPtr, PgError> connectOnce(const std::string& uri);

} // namespace tv::db
