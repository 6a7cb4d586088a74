// What the native services share and learn only once the application exists: its folders,
// the file scope, the resource tables that hold the handles given to pages, its name and version, and how to
// find a window by label. The services are registered before the application is built, so they hold this
// record and read it when a command arrives; prepare_service_environment() (NativeServiceSet.h) fills it.
#pragma once

#include "registry/builtin/ResourceTable.h"
#include "services/common/AppFolders.h"
#include "services/fs/FileScope.h"

#include <functional>
#include <memory>
#include <string>

namespace tourvane {

struct ServiceEnvironment {
    AppFolders folders{""};
    std::shared_ptr<FileScope> file_scope = std::make_shared<FileScope>(AppFolders(""));
    // Shared with the resources group, whose `close` closes these handles too.
    std::shared_ptr<ResourceTables> resources = std::make_shared<ResourceTables>();
    std::string product_name;
    std::string current_version;
    // The toolkit window (GtkWindow*) of a window label; null when there is none.
    std::function<void*(std::string const&)> window_for_label;

    static std::shared_ptr<ServiceEnvironment> for_identifier(std::string const& identifier) {
        auto environment = std::make_shared<ServiceEnvironment>();
        environment->set_identifier(identifier);
        return environment;
    }
    void set_identifier(std::string const& identifier) {
        folders = AppFolders(identifier);
        file_scope = std::make_shared<FileScope>(folders);
    }
};

} // namespace tourvane
