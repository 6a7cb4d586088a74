#include "db/Pool.h"

#include <cstdlib>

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
    if (e.message.empty()) e.message = conn ? PQerrorMessage(conn) : "database connection failed";
    if (conn && PQstatus(conn) != CONNECTION_OK) e.sqlstate.clear();
    return e;
}

bool sendStatement(PGconn* conn, const Statement& s) {
    std::vector<const char*> values;
    values.reserve(s.params.size());
    for (const auto& p : s.params) values.push_back(p ? p->c_str() : nullptr);
    return PQsendQueryParams(conn, s.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0) == 1;
}

}  // namespace

long long Result::affected() const {
    if (!r_) return 0;
    const char* n = PQcmdTuples(r_.get());
    return (n && *n) ? std::atoll(n) : 0;
}

Lease::~Lease() {
    if (conn_) pool_->release(conn_);
}

Outcome Lease::exec(const Statement& s) { return pipeline({s}, false); }

Outcome Lease::pipeline(const std::vector<Statement>& statements, bool keepOpen) {
    PGconn* c = conn_;
    if (PQenterPipelineMode(c) != 1) return errorOf(nullptr, c);
    std::vector<Statement> all;
    const std::vector<Statement>* list = &statements;
    if (keepOpen) {
        all.push_back(Statement{"BEGIN", {}});
        all.insert(all.end(), statements.begin(), statements.end());
        list = &all;
    }
    bool sent = true;
    for (const auto& s : *list) {
        if (!sendStatement(c, s)) {
            sent = false;
            break;
        }
    }
    if (!sent || PQpipelineSync(c) != 1) {
        PgError e = errorOf(nullptr, c);
        // Drain whatever was queued so the connection is usable again.
        while (PGresult* r = PQgetResult(c)) PQclear(r);
        PQexitPipelineMode(c);
        return e;
    }
    std::vector<Result> results;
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
        if (status == PGRES_PIPELINE_SYNC) break;
        if (status == PGRES_PIPELINE_ABORTED) {
            ++index;
            continue;
        }
        if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR || status == PGRES_BAD_RESPONSE) {
            if (!failure) failure = errorOf(raw, c);
            ++index;
            continue;
        }
        if (!keepOpen || index > 0) results.emplace_back(std::move(r));
        ++index;
    }
    PQexitPipelineMode(c);
    if (failure) {
        if (keepOpen && PQstatus(c) == CONNECTION_OK) PQclear(PQexec(c, "ROLLBACK"));
        return *failure;
    }
    return results;
}

std::optional<PgError> Lease::finish(bool commit) {
    ResultPtr r(PQexec(conn_, commit ? "COMMIT" : "ROLLBACK"));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return errorOf(r.get(), conn_);
    return std::nullopt;
}

Pool::Pool(std::string uri, int size) : uri_(std::move(uri)), size_(size) {}

Pool::~Pool() {
    for (auto* c : idle_) PQfinish(c);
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

std::optional<Lease> Pool::acquire() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!idle_.empty()) {
            PGconn* c = idle_.back();
            idle_.pop_back();
            lock.unlock();
            if (PQstatus(c) != CONNECTION_OK || PQtransactionStatus(c) != PQTRANS_IDLE) {
                PQreset(c);
                if (PQstatus(c) != CONNECTION_OK) {
                    PQfinish(c);
                    std::lock_guard relock(mutex_);
                    --total_;
                    available_.notify_one();
                    return std::nullopt;
                }
            }
            return Lease(this, c);
        }
        if (total_ < size_) {
            ++total_;
            lock.unlock();
            PGconn* c = connect();
            if (!c) {
                std::lock_guard relock(mutex_);
                --total_;
                available_.notify_one();
                return std::nullopt;
            }
            return Lease(this, c);
        }
        available_.wait(lock);
    }
}

void Pool::release(PGconn* conn) {
    std::lock_guard lock(mutex_);
    idle_.push_back(conn);
    available_.notify_one();
}

std::variant<ConnPtr, PgError> connectOnce(const std::string& uri) {
    ConnPtr c(PQconnectdb(uri.c_str()));
    if (PQstatus(c.get()) != CONNECTION_OK) return PgError{"", PQerrorMessage(c.get()), "", ""};
    return c;
}

}  // namespace tv::db
