#pragma once
// Applies backend/migrations/NNNN_name.sql files in order, each once, each in
// its own transaction, recording them in tourvane_internal.migrations. An
// advisory lock keeps two starting instances from applying the same file.
// Then the access definitions (backend/access/*.sql beside the migrations
// folder: the current text of every access function, view and policy) are
// applied in one transaction whenever their text changed, their hashes kept
// in tourvane_internal.access_definitions.
#include <optional>
#include <string>
#include <vector>

namespace tv::db {

struct MigrationFile {
    std::string version; // the NNNN prefix
    std::string name;    // file name
    std::string path;
};

std::vector<MigrationFile> listMigrations(const std::string& dir);

std::vector<MigrationFile> listAccessDefinitions(const std::string& migrationsDir);

// Answers an error text naming the failing file, or nullopt when every file is applied. pauseMs
// (tests only) waits that long before each file it applies, as a slow machine would take.
std::optional<std::string> applyMigrations(const std::string& adminUri, const std::string& dir,
                                           int pauseMs = 0);

} // namespace tv::db
