#pragma once
// Prunes the deletion log (tourvane_internal.deleted_records) on a schedule:
// at start and then every `deletion_log_prune_seconds`, entries older than
// `deletion_log_keep_weeks` are removed. A device offline for longer than
// that is refused its old cursor by deleted_since and synchronises in full.
// Several server instances may prune at once; each round is one statement.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "config/Settings.h"
#include "db/Pool.h"

namespace tv::storage {

class DeletionLogPruner {
public:
    DeletionLogPruner(const config::Settings& settings, db::Pool& pool)
        : keepWeeks_(settings.deletionLogKeepWeeks), everySeconds_(settings.deletionLogPruneSeconds),
          pool_(pool) {}
    ~DeletionLogPruner() { stop(); }
    void start();
    void stop();
    // Prunes once now; answers how many entries were removed, or -1 when the database refused.
    long long pruneNow();

private:
    void run();
    int keepWeeks_;
    int everySeconds_;
    db::Pool& pool_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tv::storage
