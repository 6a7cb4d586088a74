// The application's shared state: the parts of the application context, the service registry,
// the managed states, the invoke key and the menu holders. Built once by the start-up; lives
// until the process ends; shared by every thread.
#pragma once

#include "app/Menu.h"
#include "context/ApplicationContext.h"
#include "registry/ManagedStates.h"
#include "registry/ServiceRegistry.h"
#include "registry/builtin/ResourceTable.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tourvane {

using InvokeKey = std::array<std::uint8_t, 16>;

// The arguments the process was started with, the program's path first, as raw bytes.
struct ProcessEnvironment {
    std::vector<std::string> arguments;
};

// The access scopes granted at run time (files chosen in dialogs or dropped on a window).
struct AccessScopes {
    std::vector<std::string> paths;
};

// Bodies of channel results waiting to be fetched by the page, by data id.
struct ChannelDataStore {
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
    std::shared_ptr<std::map<std::uint32_t, std::vector<std::uint8_t>>> bodies =
        std::make_shared<std::map<std::uint32_t, std::vector<std::uint8_t>>>();
};

struct MenuHolders {
    std::mutex stash_lock;
    std::map<std::string, Menu> stash;
    std::mutex current_lock;
    std::optional<std::string> current_application_menu;
};

struct ApplicationState {
    std::unique_ptr<Configuration> configuration;
    ProductInfo product_info;
    std::optional<RgbaImage> application_icon;
    std::optional<RgbaImage> window_icon;
    std::mutex capability_tables_lock;
    std::unique_ptr<CapabilityTables> capability_tables;
    std::unique_ptr<FrontEndFiles> front_end_files;
    std::shared_ptr<std::optional<std::string> const> service_global_scripts;

    std::unique_ptr<ServiceRegistry> registry;
    ManagedStates managed_states;
    InvokeKey invoke_key{};
    // The shell's own page scripts (internals object, IPC), run before the registry entries'
    // scripts in every main frame.
    std::vector<std::string> core_page_scripts;
    std::atomic<bool> relaunch_requested{false};
    MenuHolders menus;
    // The tables of handles pages hold by resource id (open files, update checks, downloaded
    // packages); set when the built-in groups are added, emptied by the exit clean-up.
    std::shared_ptr<ResourceTables> resources;
};

} // namespace tourvane
