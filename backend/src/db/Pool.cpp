#include "db/Pool.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "log/Events.h"

namespace tv::db {
namespace {

PgError errorOf(const PGresult* r, PGconn* conn) {
    PgError e;
    if (r) {
        auto field = [&](int code) {
            const char* v = PQresultErrorField(r, code);
            return v ? std::string(v) : std::string();
        };
        e.sqlstate = field(PG_DIAG_SQLSTATE);
        e.message = field(PG_DIAG_MESSAGE_PRIMARY);
        e.detail = field(PG_DIAG_MESSAGE_DETAIL);
        e.hint = field(PG_DIAG_MESSAGE_HINT);
    }
    if (e.message.empty())
        e.message = conn ? PQerrorMessage(conn) : "database connection failed";
    if (conn && PQstatus(conn) != CONNECTION_OK)
        e.sqlstate.clear();
    return e;
}

// Parameter values as libpq takes them; the strings stay owned by the statement.
std::vector<const char*> valuesOf(const Statement& s) {
    std::vector<const char*> values;
    values.reserve(s.params.size());
    for (const auto& p : s.params)
        values.push_back(p ? p->c_str() : nullptr);
    return values;
}

// One message of a pipeline: a statement sent as is, the preparation of a
// statement's text, or the execution of a prepared statement.
struct WireStep {
    enum class Kind { Plain, Prepare, Execute } kind;
    const Statement* statement;
    std::string name;   // Prepare, Execute
    bool answersCaller; // its result is one of the caller's results
};

bool send(PGconn* c, const WireStep& step) {
    const Statement& s = *step.statement;
    auto values = valuesOf(s);
    int n = static_cast<int>(values.size());
    switch (step.kind) {
    case WireStep::Kind::Plain:
        return PQsendQueryParams(c, s.sql.c_str(), n, nullptr, values.data(), nullptr, nullptr, 0) == 1;
    case WireStep::Kind::Prepare:
        return PQsendPrepare(c, step.name.c_str(), s.sql.c_str(), n, nullptr) == 1;
    case WireStep::Kind::Execute:
        return PQsendQueryPrepared(c, step.name.c_str(), n, values.data(), nullptr, nullptr, 0) == 1;
    }
    return false;
}

// Text goes to PostgreSQL as C strings, which end at a NUL: a value holding
// one would arrive cut short and could name other rows than the caller's.
// The database itself refuses NUL in text, so it is refused here the same way.
bool holdsNul(const Statement& s) {
    if (s.sql.find('\0') != std::string::npos)
        return true;
    return std::any_of(s.params.begin(), s.params.end(),
                       [](const Param& p) { return p && p->find('\0') != std::string::npos; });
}

const Statement kBegin{"BEGIN", {}};
const Statement kDeallocateAll{"DEALLOCATE ALL", {}};

} // namespace

bool preparable(const std::string& sql) {
    std::size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
        ++i;
    auto startsWith = [&](const char* word) {
        std::size_t n = std::strlen(word);
        if (sql.size() - i < n)
            return false;
        for (std::size_t k = 0; k < n; ++k)
            if (std::toupper(static_cast<unsigned char>(sql[i + k])) != word[k])
                return false;
        return sql.size() - i == n || !std::isalnum(static_cast<unsigned char>(sql[i + n]));
    };
    return startsWith("SELECT") || startsWith("INSERT") || startsWith("UPDATE") || startsWith("DELETE") ||
           startsWith("WITH");
}

long long Result::affected() const {
    if (!r_)
        return 0;
    const char* n = PQcmdTuples(r_.get());
    return (n && *n) ? std::atoll(n) : 0;
}

Lease::~Lease() {
    if (conn_)
        pool_->release(conn_);
}

Outcome Lease::exec(const Statement& s) {
    return pipeline({s}, false);
}

PgError nulRefused() {
    return PgError{"22021", "invalid byte sequence for encoding \"UTF8\": 0x00", "",
                   "Text cannot hold a NUL character (\\u0000 or %00); remove it from the request."};
}

Outcome Lease::pipeline(const std::vector<Statement>& statements, bool keepOpen) {
    if (std::any_of(statements.begin(), statements.end(), holdsNul))
        return nulRefused();
    PGconn* c = conn_->pg;
    if (PQenterPipelineMode(c) != 1)
        return errorOf(nullptr, c);

    std::vector<WireStep> steps;
    steps.reserve(statements.size() * 2 + 2);
    std::size_t unprepared = 0;
    for (const auto& s : statements)
        unprepared += preparable(s.sql) && !conn_->prepared.count(s.sql);
    if (conn_->prepared.size() + unprepared > kMaxPrepared) {
        // Not transactional: the names are gone even if the request fails later.
        steps.push_back({WireStep::Kind::Plain, &kDeallocateAll, {}, false});
        conn_->forgetPrepared();
    }
    if (keepOpen)
        steps.push_back({WireStep::Kind::Plain, &kBegin, {}, false});
    std::unordered_map<std::string, std::string> preparing; // texts first prepared in this pipeline
    for (const auto& s : statements) {
        if (!preparable(s.sql)) {
            steps.push_back({WireStep::Kind::Plain, &s, {}, true});
            continue;
        }
        if (auto cached = conn_->prepared.find(s.sql); cached != conn_->prepared.end()) {
            steps.push_back({WireStep::Kind::Execute, &s, cached->second, true});
            continue;
        }
        if (auto pending = preparing.find(s.sql); pending != preparing.end()) {
            steps.push_back({WireStep::Kind::Execute, &s, pending->second, true});
            continue;
        }
        std::string name = "tv_" + std::to_string(++conn_->lastName);
        preparing.emplace(s.sql, name);
        steps.push_back({WireStep::Kind::Prepare, &s, name, false});
        steps.push_back({WireStep::Kind::Execute, &s, name, true});
    }

    bool sent = true;
    for (const auto& step : steps) {
        if (!send(c, step)) {
            sent = false;
            break;
        }
    }
    if (!sent || PQpipelineSync(c) != 1) {
        PgError e = errorOf(nullptr, c);
        // Drain whatever was queued so the connection is usable again. Names
        // are never reused, so one prepared here without being recorded is
        // harmless.
        while (PGresult* r = PQgetResult(c))
            PQclear(r);
        PQexitPipelineMode(c);
        return e;
    }
    std::vector<Result> results;
    results.reserve(statements.size());
    std::optional<PgError> failure;
    std::size_t index = 0;
    for (;;) {
        PGresult* raw = PQgetResult(c);
        if (!raw) {
            // End of one statement's results; a null after the sync means the connection broke.
            if (PQstatus(c) != CONNECTION_OK) {
                failure = errorOf(nullptr, c);
                break;
            }
            continue;
        }
        ResultPtr r(raw);
        auto status = PQresultStatus(raw);
        if (status == PGRES_PIPELINE_SYNC)
            break;
        const WireStep* step = index < steps.size() ? &steps[index] : nullptr;
        ++index;
        if (status == PGRES_PIPELINE_ABORTED)
            continue;
        if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR || status == PGRES_BAD_RESPONSE) {
            if (!failure)
                failure = errorOf(raw, c);
            continue;
        }
        if (!step)
            continue;
        if (step->kind == WireStep::Kind::Prepare)
            conn_->prepared.emplace(step->statement->sql, step->name);
        if (step->answersCaller)
            results.emplace_back(std::move(r));
    }
    PQexitPipelineMode(c);
    if (failure) {
        if (keepOpen && PQstatus(c) == CONNECTION_OK)
            PQclear(PQexec(c, "ROLLBACK"));
        return *failure;
    }
    return results;
}

std::optional<PgError> Lease::finish(bool commit) {
    ResultPtr r(PQexec(conn_->pg, commit ? "COMMIT" : "ROLLBACK"));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        return errorOf(r.get(), conn_->pg);
    return std::nullopt;
}

Pool::Pool(std::string uri, int size) : uri_(std::move(uri)), size_(size) {
}

Pool::~Pool() {
    for (auto* c : idle_) {
        PQfinish(c->pg);
        delete c;
    }
}

PGconn* Pool::connect() {
    PGconn* c = PQconnectdb(uri_.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        log::database(std::string("connection failed: ") + PQerrorMessage(c));
        PQfinish(c);
        return nullptr;
    }
    return c;
}

namespace {
// The connection this thread had last (only compared, never followed: it may have been closed since).
thread_local PooledConnection const* t_lastUsed = nullptr;
} // namespace

PooledConnection* Pool::takeIdle() {
    // The thread's own connection when it is idle, else the one released last. A client's thread keeps
    // talking to the same database process, which the kernel then runs beside it: waking a process on
    // the core it last ran on is much cheaper than on an idle one (most of a single-row read's cost on
    // a virtual machine).
    auto mine = std::find(idle_.begin(), idle_.end(), t_lastUsed);
    if (mine == idle_.end())
        mine = idle_.end() - 1;
    PooledConnection* c = *mine;
    idle_.erase(mine);
    return c;
}

// Waiters are served first come, first served: a released connection goes
// straight to the longest waiting request, so no request is overtaken again
// and again while the pool is busy (the tail of the latency).
std::optional<Lease> Pool::acquire() {
    std::unique_lock lock(mutex_);
    PooledConnection* c = nullptr;
    bool mayConnect = false;
    if (!idle_.empty() && waiters_.empty()) {
        c = takeIdle();
    } else if (total_ < size_) {
        ++total_;
        mayConnect = true;
    } else {
        Waiter self;
        waiters_.push_back(&self);
        self.woken.wait(lock, [&] { return self.given || self.mayConnect; });
        c = self.given;
        mayConnect = self.mayConnect;
    }
    lock.unlock();
    if (mayConnect) {
        PGconn* pg = connect();
        if (!pg) {
            dropOne();
            return std::nullopt;
        }
        c = new PooledConnection{pg, {}, 0};
        t_lastUsed = c;
        return Lease(this, c);
    }
    if (PQstatus(c->pg) != CONNECTION_OK || PQtransactionStatus(c->pg) != PQTRANS_IDLE) {
        PQreset(c->pg);
        c->forgetPrepared(); // a new server session knows none of them
        if (PQstatus(c->pg) != CONNECTION_OK) {
            PQfinish(c->pg);
            delete c;
            dropOne();
            return std::nullopt;
        }
    }
    t_lastUsed = c;
    return Lease(this, c);
}

std::size_t Pool::waiting() {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

void Pool::dropOne() {
    std::lock_guard lock(mutex_);
    --total_;
    if (!waiters_.empty()) {
        // The next waiter opens a connection in place of the one gone.
        Waiter* next = waiters_.front();
        waiters_.pop_front();
        ++total_;
        next->mayConnect = true;
        next->woken.notify_one();
    }
}

void Pool::release(PooledConnection* conn) {
    std::lock_guard lock(mutex_);
    if (!waiters_.empty()) {
        Waiter* next = waiters_.front();
        waiters_.pop_front();
        next->given = conn;
        next->woken.notify_one();
        return;
    }
    idle_.push_back(conn);
}

std::variant<ConnPtr, PgError> connectOnce(const std::string& uri) {
    ConnPtr c(PQconnectdb(uri.c_str()));
    if (PQstatus(c.get()) != CONNECTION_OK)
        return PgError{"", PQerrorMessage(c.get()), "", ""};
    return c;
}

} // namespace tv::db
