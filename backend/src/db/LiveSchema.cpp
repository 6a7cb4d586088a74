/*
 * Holds the current schema cache behind a mutex and replaces it whole when a notification arrives.
 * The constructor starts a thread that listens and calls reload(), which builds the new cache
 * before taking the lock, so current() waits only for a pointer swap. The shared_ptr it returns
 * keeps an old cache alive while a caller still uses it.
 */
#include "db/LiveSchema.h"

#include <poll.h>

#include <chrono>

#include "db/Pool.h"
#include "log/Events.h"

namespace tv::db {

LiveSchema::LiveSchema(std::string uri, std::vector<std::string> schemas, SchemaCache first)
    : uri_(std::move(uri)), schemas_(std::move(schemas)),
      current_(std::make_shared<const SchemaCache>(std::move(first))) {
    // Started last, once the members that the thread reads are set.
    listener_ = std::thread([this] { listen(); });
}

LiveSchema::~LiveSchema() {
    // Must come before the join: the thread tests it between waits of 100 to 200 ms, though a
    // connection attempt or reload under way finishes first.
    stopping_ = true;
    if (listener_.joinable())
        listener_.join();
}

std::shared_ptr<const SchemaCache> LiveSchema::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void LiveSchema::reload() {
    auto fresh = std::make_shared<SchemaCache>();
    if (auto failure = fresh->load(uri_, schemas_)) {
        log::database("schema cache reload failed, the previous one stays: " + *failure);
        return;
    }
    log::database("schema cache reloaded: " + std::to_string(fresh->tableCount()) + " tables, " +
                  std::to_string(fresh->functionCount()) + " functions");
    std::lock_guard lock(mutex_);
    current_ = std::move(fresh);
}

// Listens on the channel `pgrst` on a connection of its own, reconnecting
// (and reloading, as notifications may have been missed) when it is lost.
void LiveSchema::listen() {
    bool missed = false;
    // Two seconds before trying again, cut short when the server stops.
    auto pause = [this] {
        for (int i = 0; i < 20 && !stopping_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    while (!stopping_) {
        auto opened = connectOnce(uri_);
        auto* conn = std::get_if<ConnPtr>(&opened);
        ResultPtr listening(conn ? PQexec(conn->get(), "LISTEN pgrst") : nullptr);
        if (!conn || PQresultStatus(listening.get()) != PGRES_COMMAND_OK) {
            missed = true;
            pause();
            continue;
        }
        PGconn* c = conn->get();
        // LISTEN is already in effect here, so a change committed during this reload still brings
        // a notification.
        if (missed)
            reload();
        missed = true;
        while (!stopping_ && PQstatus(c) == CONNECTION_OK) {
            pollfd fd{PQsocket(c), POLLIN, 0};
            if (poll(&fd, 1, 200) <= 0)
                continue;
            if (PQconsumeInput(c) != 1)
                break;
            // Drains every queued notification first, so a burst costs one reload.
            bool wanted = false;
            while (PGnotify* n = PQnotifies(c)) {
                std::string payload = n->extra ? n->extra : "";
                wanted = wanted || payload.empty() || payload == "reload schema";
                PQfreemem(n);
            }
            if (wanted)
                reload();
        }
    }
}

} // namespace tv::db
