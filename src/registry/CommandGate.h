// The command gate: decides, before any service is looked up, whether a page may call a
// command, and hands the service the scopes that come with the grant.
//
//     CommandGate gate(compiled_capability_tables());
//     auto access = gate.resolve_command_access("plugin:fs|write_file", "main", "main",
//     OriginClass::local()); if (!access)  // refuse: "Command plugin:fs|write_file not allowed by ACL"
#pragma once

#include "CapabilityData.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tourvane {

// Where the calling page comes from: the application's own pages, or a remote address.
struct OriginClass {
    bool is_local{false};
    std::string url;

    static OriginClass local() { return {true, {}}; }
    static OriginClass remote(std::string url) { return {false, std::move(url)}; }
};

// What a granted call may touch: the matching grants' command scopes plus the service's
// global scope.
struct CommandAccess {
    std::vector<Grant> grants;
    Scope scope;
};

class CommandGate {
public:
    explicit CommandGate(CapabilityTableData const& tables) : m_tables(tables) {}

    // The matching grants, or nothing when the command is refused (no grant, or a deny entry).
    std::optional<CommandAccess> resolve_command_access(std::string_view command_key,
                                                        std::string_view window_label,
                                                        std::string_view webview_label,
                                                        OriginClass const&) const;

    // A service's global scope (empty when it has none).
    Scope global_scope(std::string_view service) const;

private:
    CapabilityTableData const& m_tables;
};

// Glob match where "*" and "?" match any characters, "/" included ("main", "https://*").
bool glob_matches(std::string_view pattern, std::string_view text);

// "plugin:sql|load" -> service "sql", command "load"; nothing without the prefix.
struct CommandName {
    std::string service;
    std::string command;
};
std::optional<CommandName> split_command_name(std::string_view full_name);

} // namespace tourvane
