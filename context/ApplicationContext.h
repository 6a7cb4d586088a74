// The application context: everything the shell knows about this application, built once per
// start by build_application_context() and then moved, whole and never copied, into the
// application's shared state.
#pragma once

#include "CapabilityTables.h"
#include "Configuration.h"
#include "WindowIcon.h"
#include "embed/FrontEndFiles.h"

#include <memory>
#include <optional>
#include <string>

namespace tourvane {

struct ApplicationContext {
    ApplicationContext() = default;
    ApplicationContext(ApplicationContext&&) = default;
    ApplicationContext& operator=(ApplicationContext&&) = default;
    ApplicationContext(ApplicationContext const&) = delete;
    ApplicationContext& operator=(ApplicationContext const&) = delete;

    std::unique_ptr<Configuration> configuration;
    ProductInfo product_info;
    std::optional<RgbaImage> application_icon;
    std::optional<RgbaImage> window_icon;
    std::unique_ptr<CapabilityTables> capability_tables;
    std::unique_ptr<FrontEndFiles> front_end_files;
    // Global scripts contributed by native services through the context: none in this program.
    std::optional<std::string> service_global_scripts;
};

// Builds the context from the compiled-in constants. Reads no file, no environment variable
// and no setting; called once per start, on the context creation thread.
ApplicationContext build_application_context(EmbeddedFrontEnd front_end);

} // namespace tourvane
