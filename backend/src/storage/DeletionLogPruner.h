#pragma once
// Prunes the deletion log (tourvane_internal.deleted_records) on a schedule:
// at start and then every `deletion_log_prune_seconds`, entries older than
// `deletion_log_keep_weeks` are removed. A device offline for longer than
// that is refused its old cursor by deleted_since and synchronises in full.
// Several server instances may prune at once; each round is one statement.
#include "config/Settings.h"
#include "db/Pool.h"
#include "storage/PeriodicRound.h"

namespace tv::storage {

class DeletionLogPruner {
public:
    DeletionLogPruner(const config::Settings& settings, db::Pool& pool)
        : keepWeeks_(settings.deletionLogKeepWeeks), everySeconds_(settings.deletionLogPruneSeconds),
          pool_(pool), round_("DeletionLog", everySeconds_, [this] { pruneNow(); }) {}
    void start();
    void stop() { round_.stop(); }
    // Prunes once now; answers how many entries were removed, or -1 when the database refused.
    long long pruneNow();

private:
    int keepWeeks_;
    int everySeconds_;
    db::Pool& pool_;
    PeriodicRound round_;
};

} // namespace tv::storage
