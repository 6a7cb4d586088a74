#pragma once
// Applies backend/migrations/NNNN_name.sql files, each once, each in its own
// transaction, recording them in tourvane_internal.migrations. They are
// applied in the order they were written: the files named in
// migrations/written-order.txt in its order, then the others in name order; a
// database never applies a file after one that comes later in that order (the
// start-up stops instead), so a fresh database and an upgraded one apply the
// same files in the same order. An advisory lock keeps two starting instances
// from applying the same file.
// Then two folders of current definitions beside the migrations folder are
// applied, each in one transaction whenever the text of one of its files
// changed, their hashes kept in tourvane_internal: backend/access (every access
// function, view and policy; access_definitions) and backend/procedures (every
// other function; procedure_definitions).
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tv::db {

struct MigrationFile {
    std::string version; // the NNNN prefix
    std::string name;    // file name
    std::string path;
};

// The migration files of a folder, in name order.
std::vector<MigrationFile> listMigrations(const std::string& dir);

// The file names of migrations/written-order.txt, in its order ('#' lines and blank lines skipped); empty
// when the folder has none.
std::vector<std::string> readWrittenOrder(const std::string& dir);

// The files still to apply, in the order of application, or the reason the start-up stops: a file missing
// from the written order numbered at or below one in it, or a file not applied while a file after it is.
// For example, with 0001 and 0003 applied, a new 0002 is refused, a new 0004 is answered.
std::variant<std::vector<MigrationFile>, std::string>
migrationsToApply(const std::vector<MigrationFile>& files, const std::vector<std::string>& writtenOrder,
                  const std::set<std::string>& appliedVersions);

std::vector<MigrationFile> listAccessDefinitions(const std::string& migrationsDir);

// Answers an error text naming the failing file, or nullopt when every file is applied. pauseMs
// (tests only) waits that long before each file it applies, as a slow machine would take.
std::optional<std::string> applyMigrations(const std::string& adminUri, const std::string& dir,
                                           int pauseMs = 0);

} // namespace tv::db
