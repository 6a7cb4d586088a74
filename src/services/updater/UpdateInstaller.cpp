#include "services/updater/UpdateInstaller.h"

#include "services/fs/FsService.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <set>
#include <sys/stat.h>

namespace tourvane {

namespace stdfs = std::filesystem;

namespace {

// Marks a folder as made by the updater: only such a folder is ever removed.
constexpr char s_marker[] = ".made-by-tourvane-updater";

// Removes the scratch folder (made here by mkdtemp) whatever happens.
struct ScratchFolder {
    std::string path;
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty())
            stdfs::remove_all(path, ignored);
    }
};

ErrorOr<void> unpack(std::string const& archive, std::string const& into) {
    // No shell: every path is one argument. GNU tar drops leading "/" and refuses ".." members.
    char const* argv[] = {
        "tar",  "-xzf", archive.c_str(), "-C", into.c_str(), "--no-same-owner", "--no-same-permissions",
        nullptr};
    gchar* error_output = nullptr;
    gint status = 0;
    GError* error = nullptr;
    bool ran = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
                            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr, nullptr,
                            nullptr, &error_output, &status, &error);
    std::string message = error ? error->message : (error_output ? error_output : "");
    g_clear_error(&error);
    g_free(error_output);
    if (!ran || !g_spawn_check_wait_status(status, nullptr))
        return Error::with_kind("Update", "cannot unpack the update package: " + message);
    return {};
}

Error move_failure(std::string const& what, int code) {
    return Error::with_kind("Update", "Failed to move the new app into place: " + what + ": " +
                                          Error::from_errno(code).message());
}

// An empty roll-back folder, replacing the one an earlier update left; a folder of that name
// that the updater did not make is never removed.
ErrorOr<void> fresh_rollback_folder(std::string const& path) {
    std::error_code error;
    if (stdfs::exists(stdfs::symlink_status(path, error))) {
        if (stdfs::is_symlink(stdfs::symlink_status(path, error)) ||
            !stdfs::exists(path + "/" + s_marker, error))
            return Error::with_kind("Update", "Failed to move the new app into place: " + path +
                                                  " exists and was not made by the updater");
        stdfs::remove_all(path, error);
        if (error)
            return Error::with_kind("Update", "cannot clear " + path + ": " + error.message());
    }
    if (::mkdir(path.c_str(), 0755) != 0)
        return Error::from_errno(errno);
    std::ofstream(path + "/" + s_marker) << "The copy of the application that the last update replaced.\n";
    return {};
}

struct Replacement {
    std::string name;
    bool had_old_copy;
};

// Puts every replaced entry back in reverse order; the package's entries that were moved in go
// to the scratch folder, which is removed afterwards.
void roll_back(std::vector<Replacement> const& done, std::string const& folder, std::string const& rollback,
               std::string const& scratch) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        auto installed = folder + "/" + it->name;
        std::rename(installed.c_str(), (scratch + "/undone-" + it->name).c_str());
        if (it->had_old_copy)
            std::rename((rollback + "/" + it->name).c_str(), installed.c_str());
    }
}

std::set<std::string> files_of_the_program(std::string const& folder, std::string const& program_name) {
    std::set<std::string> names;
    if (!program_name.empty())
        names.insert(program_name);
    std::ifstream record(folder + "/" + update_files_record);
    for (std::string line; std::getline(record, line);)
        if (!line.empty())
            names.insert(line);
    return names;
}

ErrorOr<void> record_files_of_the_program(std::string const& folder, std::set<std::string> const& names) {
    std::string text;
    for (auto const& name : names) {
        std::error_code error;
        if (stdfs::exists(stdfs::symlink_status(folder + "/" + name, error)))
            text += name + "\n";
    }
    return write_file_atomically(folder + "/" + update_files_record,
                                 {reinterpret_cast<std::uint8_t const*>(text.data()), text.size()});
}

} // namespace

ErrorOr<void> install_update_package(std::string const& package_path, std::string const& application_folder,
                                     std::string const& program_name) {
    auto folder = stdfs::path(application_folder).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string pattern = folder + "/.tourvane-update-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return Error::from_errno(errno);
    ScratchFolder scratch{pattern};
    auto const& archive = package_path;
    auto unpacked = scratch.path + "/new";
    if (::mkdir(unpacked.c_str(), 0755) != 0)
        return Error::from_errno(errno);
    TRY(unpack(archive, unpacked));

    // A package holding one folder is that folder; otherwise its content is the application.
    std::string new_application = unpacked;
    std::vector<stdfs::path> entries;
    for (auto const& entry : stdfs::directory_iterator(unpacked))
        entries.push_back(entry.path());
    if (entries.empty())
        return Error::with_kind("Update", "the update package is empty");
    if (entries.size() == 1 && stdfs::is_directory(entries[0]) && !stdfs::is_symlink(entries[0]))
        new_application = entries[0].string();

    std::vector<std::string> names;
    for (auto const& entry : stdfs::directory_iterator(new_application)) {
        auto name = entry.path().filename().string();
        // The updater's own folders are never taken from a package.
        if (name.rfind(".tourvane-", 0) != 0)
            names.push_back(name);
    }
    if (names.empty())
        return Error::with_kind("Update", "the update package is empty");

    // Only the program's own files are ever replaced: an entry of the package whose name is taken
    // by anything else in the folder stops the install before anything moves.
    auto owned = files_of_the_program(folder, program_name);
    for (auto const& name : names) {
        std::error_code error;
        if (!owned.contains(name) && stdfs::exists(stdfs::symlink_status(folder + "/" + name, error)))
            return Error::with_kind("Update", "Failed to move the new app into place: " + folder + "/" +
                                                  name + " is not a file of this program");
    }

    auto rollback = folder + "/" + update_rollback_folder;
    TRY(fresh_rollback_folder(rollback));
    std::vector<Replacement> done;
    for (auto const& name : names) {
        auto installed = folder + "/" + name;
        std::error_code error;
        bool had_old_copy = stdfs::exists(stdfs::symlink_status(installed, error));
        if (had_old_copy && std::rename(installed.c_str(), (rollback + "/" + name).c_str()) != 0) {
            auto failure = move_failure(installed, errno);
            roll_back(done, folder, rollback, scratch.path);
            return failure;
        }
        if (std::rename((new_application + "/" + name).c_str(), installed.c_str()) != 0) {
            auto failure = move_failure(installed, errno);
            done.push_back({name, had_old_copy});
            roll_back(done, folder, rollback, scratch.path);
            return failure;
        }
        done.push_back({name, had_old_copy});
    }
    owned.insert(names.begin(), names.end());
    return record_files_of_the_program(folder, owned);
}

} // namespace tourvane
