#pragma once
// The schema cache requests are answered from, read again from the catalogue
// when the database says the schema changed: `NOTIFY pgrst, 'reload schema'`
// (or an empty payload), as a migration sends after adding a column. A
// request keeps the cache it started with; the next one gets the new cache.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/SchemaCache.h"

namespace tv::db {

class LiveSchema {
public:
    LiveSchema(std::string uri, std::vector<std::string> schemas, SchemaCache first);
    ~LiveSchema();
    LiveSchema(const LiveSchema&) = delete;
    LiveSchema& operator=(const LiveSchema&) = delete;

    std::shared_ptr<const SchemaCache> current() const;
    // Reads the catalogue again; the current cache stays when that fails.
    void reload();

private:
    void listen();

    std::string uri_;
    std::vector<std::string> schemas_;
    mutable std::mutex mutex_;
    std::shared_ptr<const SchemaCache> current_;
    std::atomic<bool> stopping_{false};
    std::thread listener_;
};

} // namespace tv::db
