// The built-in `path` group: the user's and the application's folders by base-directory
// number (the front end asks for 7, Download, and 15, AppLocalData) and path joining.
//
//     resolve_directory {directory: 15} -> "/home/u/.local/share/com.tourvane.desktop"
//     join {paths: ["/a", "b/", "../c"]} -> "/a/c"
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"
#include "services/common/AppFolders.h"

namespace tourvane {

class PathGroup final : public NativeService, public CommandHandler {
public:
    explicit PathGroup(AppFolders folders) : m_folders(std::move(folders)) {}

    std::string_view name() const override { return "path"; }
    std::optional<std::string> page_script() const override;
    bool handle_command(InvokeCall const&) override;

    struct DirectoryArguments {
        int directory;
        std::optional<std::string> path;
        static ErrorOr<DirectoryArguments> decode(ArgumentReader&);
    };
    struct JoinArguments {
        std::vector<std::string> paths;
        static ErrorOr<JoinArguments> decode(ArgumentReader&);
    };
    struct PathArgument {
        std::string path;
        static ErrorOr<PathArgument> decode(ArgumentReader&);
    };

    void resolve_directory(InvokeCall const&, DirectoryArguments);
    void join(InvokeCall const&, JoinArguments);
    void normalize(InvokeCall const&, PathArgument);
    void is_absolute(InvokeCall const&, PathArgument);

    // The location of a base directory, or nothing ("unknown path").
    std::optional<std::string> base_directory(int number) const;

private:
    AppFolders m_folders;
};

std::string normalize_path(std::string_view);
std::string join_paths(std::vector<std::string> const&);

} // namespace tourvane
