#include "services/updater/UpdateInstaller.h"

#include "services/fs/FsService.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <glib.h>

namespace tourvane {

namespace stdfs = std::filesystem;

namespace {

// Removes the scratch folder whatever happens.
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

} // namespace

ErrorOr<void> install_update_package(std::span<std::uint8_t const> package,
                                     std::string const& application_folder) {
    auto target = stdfs::path(application_folder);
    auto parent = target.parent_path().string();
    std::string pattern = parent + "/.tourvane-update-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return Error::from_errno(errno);
    ScratchFolder scratch{pattern};
    auto archive = scratch.path + "/package.tar.gz";
    TRY(write_file_atomically(archive, package));
    auto unpacked = scratch.path + "/new";
    stdfs::create_directory(unpacked);
    TRY(unpack(archive, unpacked));

    // A package holding one folder is that folder; otherwise its content is the application.
    std::string new_application = unpacked;
    std::vector<stdfs::path> entries;
    for (auto const& entry : stdfs::directory_iterator(unpacked))
        entries.push_back(entry.path());
    if (entries.size() == 1 && stdfs::is_directory(entries[0]) && !stdfs::is_symlink(entries[0]))
        new_application = entries[0].string();
    if (entries.empty())
        return Error::with_kind("Update", "the update package is empty");

    auto aside = scratch.path + "/current_app";
    if (std::rename(application_folder.c_str(), aside.c_str()) != 0)
        return Error::with_kind("Update", "Failed to move the new app into place: " +
                                              Error::from_errno(errno).message());
    if (std::rename(new_application.c_str(), application_folder.c_str()) != 0) {
        auto failure = Error::from_errno(errno);
        if (std::rename(aside.c_str(), application_folder.c_str()) != 0) {
            scratch.path.clear(); // keep the old application where it is now
            return Error::with_kind(
                "Update",
                "Failed to move the new app into place, and the old one could not be put back from " + aside);
        }
        return Error::with_kind("Update", "Failed to move the new app into place: " + failure.message());
    }
    return {};
}

} // namespace tourvane
