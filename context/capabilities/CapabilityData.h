// The resolved capability tables as data: which command keys ("plugin:sql|load") the pages of
// which windows may call, and the path and address scopes that come with them. The build
// resolves the capability file against the services' permission manifests (see
// CapabilityGenerator.cpp) and compiles the result into compiled_capability_tables().
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tourvane {

// Who a grant is for: the application's own pages, or pages of listed remote addresses.
enum class GrantContext {
    Local,
    Remote,
};

struct ScopeEntry {
    enum class Kind {
        Path,
        Url,
    };
    Kind kind;
    // "$APPLOCALDATA/**" for paths, "https://*" for addresses.
    std::string pattern;
};

struct Scope {
    std::vector<ScopeEntry> allow;
    std::vector<ScopeEntry> deny;
};

struct Grant {
    GrantContext context{GrantContext::Local};
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    // Remote context only: glob patterns of page addresses.
    std::vector<std::string> remote_urls;
    std::optional<std::uint32_t> scope_id;
};

struct CapabilityTableData {
    std::map<std::string, std::vector<Grant>> allowed;
    std::map<std::string, std::vector<Grant>> denied;
    std::map<std::uint32_t, Scope> command_scopes;
    // By service name ("fs", "opener").
    std::map<std::string, Scope> global_scopes;
};

// The tables this program was built with (generated code).
CapabilityTableData const& compiled_capability_tables();

} // namespace tourvane
