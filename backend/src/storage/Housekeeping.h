#pragma once
// Housekeeping on a schedule (at start and then every `housekeeping_seconds`):
// - the bytes of stored objects that a database function removed (queued by
//   the trigger on storage.objects in tourvane_internal.released_blobs) are
//   deleted from the blob store;
// - venue submissions never confirmed within `venue_submission_keep_days` are
//   deleted.
// Several server instances may run it at once: a queued key is taken by one.
#include "config/Settings.h"
#include "db/Pool.h"
#include "storage/BlobStore.h"
#include "storage/PeriodicRound.h"

namespace tv::storage {

class Housekeeping {
public:
    Housekeeping(const config::Settings& settings, db::Pool& pool, BlobStore blobs)
        : submissionKeepDays_(settings.venueSubmissionKeepDays), everySeconds_(settings.housekeepingSeconds),
          pool_(pool), blobs_(std::move(blobs)), round_("Housekeeping", everySeconds_, [this] {
              deleteReleasedBlobs();
              expireUnconfirmedSubmissions();
          }) {}
    void start();
    void stop() { round_.stop(); }
    // Each answers how many it deleted, or -1 when the database refused.
    long long deleteReleasedBlobs();
    long long expireUnconfirmedSubmissions();

private:
    int submissionKeepDays_;
    int everySeconds_;
    db::Pool& pool_;
    BlobStore blobs_;
    PeriodicRound round_;
};

} // namespace tv::storage
