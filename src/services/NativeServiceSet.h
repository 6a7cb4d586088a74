// The native services of this application and the IPC bridge that carries the pages' calls to
// them, put together at start-up:
//
//     register_tourvane_services(registry);          // before the application context: shell,
//                                                    // updater, dialog, process, sql, fs, opener,
//                                                    // notification, then credentials
//     TRY(add_tourvane_built_in_groups(app));        // folders, the IPC scheme, the path group
//     TRY(add_tourvane_channel_group(app));
//     options.page_scripts = page_scripts_for_web_view(app, { "main", "main" });
//     attach_web_view_to_bridge(app, window.native_web_view(), { "main", "main" });
#pragma once

#include "app/Application.h"
#include "registry/builtin/ResourceTable.h"
#include "scripts/PageScripts.h"

namespace tourvane {

ErrorOr<void> register_tourvane_services(ServiceRegistry&);
// The resource tables the services keep their handles in (update descriptions, open files);
// the resources group closes them.
std::shared_ptr<ResourceTables> shared_resource_tables();
ErrorOr<void> add_tourvane_built_in_groups(Application&);
ErrorOr<void> add_tourvane_channel_group(Application&);

// The page-script list of a new web view (IPC scripts first, then the services' scripts).
std::vector<std::string> page_scripts_for_web_view(Application&, PageLabels const&);
// Connects a new web view (WebKitWebView*) to the IPC bridge.
void attach_web_view_to_bridge(Application&, void* web_view, PageLabels const&);

} // namespace tourvane
