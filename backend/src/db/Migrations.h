#pragma once
// Applies backend/migrations/NNNN_name.sql files in order, each once, each in
// its own transaction, recording them in tourvane_internal.migrations. An
// advisory lock keeps two starting instances from applying the same file.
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

// Answers an error text, or nullopt when every file is applied.
std::optional<std::string> applyMigrations(const std::string& adminUri, const std::string& dir);

} // namespace tv::db
