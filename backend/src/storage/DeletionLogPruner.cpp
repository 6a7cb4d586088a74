#include "storage/DeletionLogPruner.h"

#include <chrono>
#include <string>

#include "log/Events.h"
#include "storage/CallerScope.h"

namespace tv::storage {

void DeletionLogPruner::start() {
    log::line("DeletionLog", "keeping deletions " + std::to_string(keepWeeks_) + " weeks, pruned every " +
                                 std::to_string(everySeconds_) + " s");
    stopping_ = false;
    worker_ = std::thread([this] { run(); });
}

void DeletionLogPruner::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

long long DeletionLogPruner::pruneNow() {
    auto outcome =
        runAsService(pool_, {{"SELECT tourvane_internal.prune_deletion_log(make_interval(weeks => $1::int))",
                              {std::to_string(keepWeeks_)}}});
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        if (!e->connectionLost())
            log::line("DeletionLog", "pruning failed: " + e->message);
        return -1;
    }
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    if (results.empty() || results.front().rows() != 1)
        return 0;
    const long long removed = std::stoll(results.front().text(0, 0));
    if (removed > 0)
        log::line("DeletionLog", "pruned " + std::to_string(removed) + " entries older than " +
                                     std::to_string(keepWeeks_) + " weeks");
    return removed;
}

void DeletionLogPruner::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        try {
            pruneNow();
        } catch (const std::exception& e) {
            log::line("DeletionLog", std::string("pruning round failed: ") + e.what());
        }
        lock.lock();
        wake_.wait_for(lock, std::chrono::seconds(everySeconds_), [&] { return stopping_; });
    }
}

} // namespace tv::storage
