/*
 * Deletes the files of released objects and expires old venue submissions, both by calling
 * database functions through serviceRows. start begins the periodic round, which runs the blob
 * deletion first and the expiry second. The database hands out the keys, and BlobStore removes the
 * matching files.
 */
#include "storage/Housekeeping.h"

#include <string>

#include "log/Events.h"
#include "storage/CallerScope.h"

namespace tv::storage {

namespace {

// Serves both as the limit passed to the database and as the mark of a full batch in
// deleteReleasedBlobs, so the two uses must stay equal.
constexpr int kBlobsPerStatement = 500;

// The rows of one statement run as the service, or nothing when the database refused (logged).
std::optional<db::Result> serviceRows(db::Pool& pool, db::Statement statement, const std::string& what) {
    auto outcome = runAsService(pool, {std::move(statement)});
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        // A lost connection gives the same empty answer as other errors, but without a log line.
        if (!e->connectionLost())
            log::line("Housekeeping", what + " failed: " + e->message);
        return std::nullopt;
    }
    auto& results = std::get<std::vector<db::Result>>(outcome);
    if (results.empty())
        return std::nullopt;
    return std::move(results.front());
}

} // namespace

void Housekeeping::start() {
    log::line("Housekeeping",
              "removed files' bytes deleted and unconfirmed venue submissions expired after " +
                  std::to_string(submissionKeepDays_) + " days, every " + std::to_string(everySeconds_) +
                  " s");
    round_.start();
}

long long Housekeeping::deleteReleasedBlobs() {
    long long deleted = 0;
    // Takes batches until one comes back short: 1200 waiting keys arrive as 500, 500 and 200. With
    // exactly 1000, a third, empty batch ends the loop.
    for (;;) {
        auto rows = serviceRows(pool_,
                                {"SELECT * FROM tourvane_internal.take_released_blobs($1::int)",
                                 {std::to_string(kBlobsPerStatement)}},
                                "deleting removed files' bytes");
        // A failure after earlier batches still answers the count so far; -1 means that nothing
        // had been taken before it.
        if (!rows)
            return deleted > 0 ? deleted : -1;
        for (int i = 0; i < rows->rows(); ++i) {
            const std::string key = rows->text(i, 0);
            // Only keys of the shape the store makes ever become paths.
            if (validBlobKey(key))
                blobs_.remove(key);
        }
        // Counts the rows taken from the queue, including keys that were skipped for their shape.
        deleted += rows->rows();
        if (rows->rows() < kBlobsPerStatement)
            break;
    }
    if (deleted > 0)
        log::line("Housekeeping", "deleted the bytes of " + std::to_string(deleted) + " removed files");
    return deleted;
}

long long Housekeeping::expireUnconfirmedSubmissions() {
    auto rows =
        serviceRows(pool_,
                    {"SELECT tourvane_internal.expire_unconfirmed_venue_submissions(make_interval(days => "
                     "$1::int))",
                     {std::to_string(submissionKeepDays_)}},
                    "expiring unconfirmed venue submissions");
    // A refused statement and an answer without exactly one row both give -1, while a count of
    // zero is a normal result.
    if (!rows || rows->rows() != 1)
        return -1;
    const long long removed = std::stoll(rows->text(0, 0));
    if (removed > 0)
        log::line("Housekeeping", "deleted " + std::to_string(removed) +
                                      " venue submissions never confirmed within " +
                                      std::to_string(submissionKeepDays_) + " days");
    return removed;
}

} // namespace tv::storage
