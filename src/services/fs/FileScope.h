// Which files the pages may touch: the path patterns of the capability scopes (with their
// folder variables) plus the files the user picked in a dialog or dropped on a window during
// this run. Every check works on the canonical path, so ".." and symbolic links cannot lead
// out of an allowed folder.
//
//     auto scope = std::make_shared<FileScope>(AppFolders("com.tourvane.desktop"));
//     scope->allow_path("/home/u/Downloads/report.pdf", FileScope::Depth::File);   // save dialog
//     auto path = TRY(scope->check("/home/u/Downloads/report.pdf", access.scope));  // or "forbidden path:
//     ..."
#pragma once

#include "CapabilityData.h"
#include "common/ErrorOr.h"
#include "services/common/AppFolders.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tourvane {

class FileScope {
public:
    enum class Depth {
        File,
        Recursive,
    };

    explicit FileScope(AppFolders folders) : m_folders(std::move(folders)) {}

    AppFolders const& folders() const { return m_folders; }

    // Grants a path for the rest of the run (a picked or dropped file, or a dropped folder with
    // everything below it).
    void allow_path(std::string const& path, Depth);

    // The canonical path when the scope allows it, else the error "forbidden path: " + path.
    ErrorOr<std::string> check(std::string const& path, Scope const&) const;
    bool allows(std::string const& path, Scope const& scope) const { return !check(path, scope).is_error(); }

private:
    bool matches_entry(std::string const& canonical, ScopeEntry const&) const;

    AppFolders m_folders;
    mutable std::mutex m_lock;
    std::vector<std::pair<std::string, Depth>> m_granted;
};

// The path with every existing part resolved (symbolic links, "." and ".."), the missing rest
// appended as given; nothing for a relative path or a missing rest holding "." or "..".
std::optional<std::string> canonical_for_scope(std::string const& path);

// Glob match on "/"-separated paths: "*" and "?" stay within one component, "**" spans any number.
bool path_glob_matches(std::string_view pattern, std::string_view path);

} // namespace tourvane
