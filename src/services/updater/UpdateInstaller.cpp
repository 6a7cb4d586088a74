#include "services/updater/UpdateInstaller.h"

#include "services/fs/FsService.h"
#include "services/updater/UpdatePackage.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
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

bool is_plain_name(std::string const& name);

// The pieces of the folder's names that hold a line break: an older record, one name a line, split
// such a name into these, which may be the names of a user's files.
std::set<std::string> pieces_of_split_names(std::string const& folder) {
    std::set<std::string> pieces;
    std::error_code error;
    for (stdfs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().string();
        if (name.find_first_of("\r\n") == std::string::npos)
            continue;
        std::istringstream lines(name);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pieces.insert(line);
        }
    }
    return pieces;
}

// The record is a JSON array of names, which no name can split. An older record held one name a
// line, and a name with a line break once split it into the names of a user's files: such a record is
// trusted only for regular files (not folders, links or anything else) whose names are not pieces of a
// name that it split.
std::set<std::string> files_of_the_program(std::string const& folder, std::string const& program_name) {
    std::set<std::string> names;
    if (!program_name.empty())
        names.insert(program_name);
    std::ifstream record(folder + "/" + update_files_record);
    std::string text((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
    if (text.starts_with("[")) {
        auto list = nlohmann::json::parse(text, nullptr, false);
        if (list.is_array()) {
            for (auto const& name : list)
                if (name.is_string() && !name.get_ref<std::string const&>().empty())
                    names.insert(name.get<std::string>());
        }
        return names;
    }
    auto pieces = pieces_of_split_names(folder);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        struct stat status {};
        if (!line.empty() && !pieces.contains(line) && is_plain_name(line) &&
            line.find('/') == std::string::npos && ::lstat((folder + "/" + line).c_str(), &status) == 0 &&
            S_ISREG(status.st_mode))
            names.insert(line);
    }
    return names;
}

ErrorOr<void> record_files_of_the_program(std::string const& folder, std::set<std::string> const& names) {
    auto list = nlohmann::json::array();
    for (auto const& name : names) {
        std::error_code error;
        if (stdfs::exists(stdfs::symlink_status(folder + "/" + name, error)))
            list.push_back(name);
    }
    auto text = list.dump() + "\n";
    return write_file_atomically(folder + "/" + update_files_record,
                                 {reinterpret_cast<std::uint8_t const*>(text.data()), text.size()});
}

// A name is taken from a package only when it is plain UTF-8 text without control characters: a line
// break or another control character in a name could make it read as other names wherever names are
// listed or shown.
bool is_plain_name(std::string const& name) {
    if (!g_utf8_validate(name.data(), gssize(name.size()), nullptr))
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    // C1 control characters (U+0080 to U+009F) are two bytes in UTF-8: C2 80 to C2 9F.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (static_cast<unsigned char>(name[i]) == 0xC2 && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[i + 1]) <= 0x9F)
            return false;
    }
    return true;
}

// Every entry of the unpacked package, at any depth, must have a plain name.
ErrorOr<void> check_entry_names(std::string const& unpacked) {
    std::error_code error;
    for (stdfs::recursive_directory_iterator it(unpacked, error), end; !error && it != end;
         it.increment(error)) {
        auto name = it->path().filename().string();
        if (!is_plain_name(name))
            return Error::with_kind(
                "Update",
                "the update package holds an entry whose name is not plain text: " +
                    nlohmann::json(name).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
    }
    if (error)
        return Error::with_kind("Update", "cannot read the unpacked update package: " + error.message());
    return {};
}

} // namespace

ErrorOr<void> install_update_package(std::string const& package_path, std::string const& application_folder,
                                     std::string const& program_name, std::uint64_t max_unpacked_bytes) {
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
    TRY(unpack_update_package(archive, unpacked, {.max_total_bytes = max_unpacked_bytes}));
    TRY(check_entry_names(unpacked));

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
