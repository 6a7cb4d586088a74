/*
 * Keeps one PostgreSQL session listening on a background thread and passes notifications to the
 * callback, which runs on that thread. run() connects, issues the LISTENs, then polls until the
 * session breaks or stop() sets stopping_, and starts over after a failure. stop() joins the
 * thread, so the callback must not call it.
 */
#include "realtime/ChangeFeed.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>

#include "db/Pool.h"
#include "log/Events.h"

namespace tv::realtime {

void ChangeFeed::start() {
    if (thread_.joinable())
        return;
    // Cleared before the thread exists, so a feed that was stopped can be started again.
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void ChangeFeed::stop() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

void ChangeFeed::run() {
    int pauseMs = 250;
    bool everConnected = false;
    while (!stopping_) {
        db::ConnPtr conn(PQconnectdb(uri_.c_str()));
        bool ok = PQstatus(conn.get()) == CONNECTION_OK;
        // LISTEN belongs to the session, so it is repeated after each reconnect.
        for (std::size_t i = 0; ok && i < channels_.size(); ++i) {
            // Channel names are our own constants, never request text.
            db::ResultPtr r(PQexec(conn.get(), ("LISTEN " + channels_[i]).c_str()));
            ok = PQresultStatus(r.get()) == PGRES_COMMAND_OK;
        }
        if (!ok) {
            // Only the first failure in a row is logged, as the pause then grows: 250, 500, 1000,
            // 2000, 4000, 5000 ms.
            if (pauseMs == 250)
                log::line("Realtime", "change feed cannot listen; retrying");
            for (int waited = 0; waited < pauseMs && !stopping_; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pauseMs = std::min(pauseMs * 2, 5000);
            continue;
        }
        log::line("Realtime", everConnected ? "change feed listening again" : "change feed listening");
        everConnected = true;
        listening_ = true;
        pauseMs = 250;
        int fd = PQsocket(conn.get());
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            int ready = ::poll(&p, 1, 200);
            if (ready < 0 && errno != EINTR)
                break;
            if (ready > 0) {
                if (PQconsumeInput(conn.get()) != 1)
                    break;
                // One read may bring several notifications; all are drained before polling again.
                while (PGnotify* n = PQnotifies(conn.get())) {
                    std::string channel = n->relname, payload = n->extra ? n->extra : "";
                    PQfreemem(n);
                    // An exception leaving the thread function would terminate the process.
                    try {
                        callback_(channel, payload);
                    } catch (const std::exception& e) {
                        log::line("Realtime", std::string("change handling failed: ") + e.what());
                    }
                }
            }
            if (PQstatus(conn.get()) != CONNECTION_OK)
                break;
        }
        listening_ = false;
        if (!stopping_)
            log::line("Realtime", "change feed lost its database connection");
    }
}

} // namespace tv::realtime
