// The shell's page scripts, run at document start in the main frame of every page, before the
// page's own scripts, in this order:
//   1. the `ipc` object of `window` (posts to the script-message handler "ipc");
//   2. the in-shell flag and the internals object;
//   3. the IPC script (the only script that knows the invoke key);
//   4. the metadata script (window and web-view labels);
//   5. the core script (pattern, routing, invoke/transformCallback/runCallback/...);
//   6. the services' scripts in registry order, each wrapped in a function.
//
//     auto scripts = TRY(build_page_scripts({ "main", "main" }, ipc_script, service_scripts));
#pragma once

#include "common/ErrorOr.h"

#include <string>
#include <vector>

namespace tourvane {

struct PageLabels {
    std::string window;
    std::string webview;
};

// The IPC script of this start (built once, right after the key is drawn).
std::string build_ipc_script(std::string const& invoke_key_text);

std::vector<std::string> build_page_scripts(PageLabels const&, std::string const& ipc_script,
                                            std::vector<std::string> const& service_scripts);

// A service's script as injected: "(function () { " + text + " })();".
std::string wrapped_service_script(std::string const& text);

// A value as a script expression: JSON.parse('<its JSON text, \ and ' escaped>').
std::string script_value(std::string const& json_text);

} // namespace tourvane
