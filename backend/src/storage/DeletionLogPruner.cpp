/*
 * Deletes old entries from the deletion log by calling a database function as the service role.
 * start logs the schedule and starts the round, whose callback is pruneNow.
 */
#include "storage/DeletionLogPruner.h"

#include <string>

#include "log/Events.h"
#include "storage/CallerScope.h"

namespace tv::storage {

void DeletionLogPruner::start() {
    log::line("DeletionLog", "keeping deletions " + std::to_string(keepWeeks_) + " weeks, pruned every " +
                                 std::to_string(everySeconds_) + " s");
    round_.start();
}

long long DeletionLogPruner::pruneNow() {
    auto outcome =
        runAsService(pool_, {{"SELECT tourvane_internal.prune_deletion_log(make_interval(weeks => $1::int))",
                              {std::to_string(keepWeeks_)}}});
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        // A lost connection is not logged here, but the caller still gets -1.
        if (!e->connectionLost())
            log::line("DeletionLog", "pruning failed: " + e->message);
        return -1;
    }
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    // An answer without exactly one row counts as nothing removed, not as a failure.
    if (results.empty() || results.front().rows() != 1)
        return 0;
    // The function's single value is the number of removed entries.
    const long long removed = std::stoll(results.front().text(0, 0));
    if (removed > 0)
        log::line("DeletionLog", "pruned " + std::to_string(removed) + " entries older than " +
                                     std::to_string(keepWeeks_) + " weeks");
    return removed;
}

} // namespace tv::storage
