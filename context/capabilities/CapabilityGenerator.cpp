// Build-time tool: resolves the capability file against the permission manifests and writes
// the resolved tables as C++ (compiled_capability_tables()).
//
//     tourvane-capability-generator <manifest folder> <capability file> <output .cpp>
//
// A manifest lists a service's commands (each gets an "allow-" and a "deny-" permission, "_"
// written as "-"), extra or grouped permissions, folder scope rules, sets and its default set.
// Any inconsistency (unknown permission, set cycle) fails the build instead of granting less.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using json = nlohmann::json;

namespace {

struct ScopeEntry {
    std::string kind; // "path" or "url"
    std::string pattern;
};

struct Permission {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    std::vector<ScopeEntry> scope_allow;
    std::vector<ScopeEntry> scope_deny;
};

struct Manifest {
    std::string key;
    std::map<std::string, Permission> permissions;
    std::map<std::string, std::vector<std::string>> sets;
};

struct Grant {
    std::string context;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::optional<unsigned> scope_id;
};

struct Tables {
    std::map<std::string, std::vector<Grant>> allowed;
    std::map<std::string, std::vector<Grant>> denied;
    std::map<unsigned, std::pair<std::vector<ScopeEntry>, std::vector<ScopeEntry>>> command_scopes;
    std::map<std::string, std::pair<std::vector<ScopeEntry>, std::vector<ScopeEntry>>> global_scopes;
    unsigned next_scope_id{1};
};

[[noreturn]] void fail(std::string const& message) {
    std::cerr << "[Capabilities] " << message << "\n";
    std::exit(1);
}

std::string dashed(std::string name) {
    for (auto& c : name)
        if (c == '_')
            c = '-';
    return name;
}

std::string replace_all(std::string text, std::string const& from, std::string const& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::vector<ScopeEntry> read_scope_entries(json const& entries) {
    std::vector<ScopeEntry> result;
    for (auto const& entry : entries) {
        if (entry.contains("path"))
            result.push_back({"path", entry.at("path").get<std::string>()});
        else if (entry.contains("url"))
            result.push_back({"url", entry.at("url").get<std::string>()});
        else
            fail("scope entry without path or url: " + entry.dump());
    }
    return result;
}

Manifest read_manifest(json const& document) {
    Manifest manifest;
    manifest.key = document.at("key").get<std::string>();
    std::vector<std::string> commands = document.value("commands", std::vector<std::string>{});
    std::vector<std::string> all_allow;
    for (auto const& command : commands) {
        manifest.permissions["allow-" + dashed(command)].allow = {command};
        manifest.permissions["deny-" + dashed(command)].deny = {command};
        all_allow.push_back("allow-" + dashed(command));
    }
    auto const permissions = document.value("permissions", json::object());
    for (auto const& [identifier, body] : permissions.items()) {
        Permission permission;
        permission.allow = body.value("allow", std::vector<std::string>{});
        permission.deny = body.value("deny", std::vector<std::string>{});
        if (body.contains("scope")) {
            permission.scope_allow = read_scope_entries(body["scope"].value("allow", json::array()));
            permission.scope_deny = read_scope_entries(body["scope"].value("deny", json::array()));
        }
        manifest.permissions[identifier] = permission;
    }
    std::vector<std::string> folder_names;
    auto const folders = document.value("scopeFolders", json::array());
    for (auto const& folder : folders) {
        auto name = folder.at("name").get<std::string>();
        folder_names.push_back(name);
        Permission level, index, recursive;
        for (auto const& variable : folder.at("variables")) {
            auto base = variable.get<std::string>();
            level.scope_allow.push_back({"path", base});
            level.scope_allow.push_back({"path", base + "/*"});
            index.scope_allow.push_back({"path", base});
            recursive.scope_allow.push_back({"path", base});
            recursive.scope_allow.push_back({"path", base + "/**"});
        }
        manifest.permissions["scope-" + name] = level;
        manifest.permissions["scope-" + name + "-index"] = index;
        manifest.permissions["scope-" + name + "-recursive"] = recursive;
    }
    auto const folder_sets = document.value("folderSets", json::object());
    for (auto const& [pattern, members] : folder_sets.items()) {
        for (auto const& folder : folder_names) {
            std::vector<std::string> resolved;
            for (auto const& member : members)
                resolved.push_back(replace_all(member.get<std::string>(), "{F}", folder));
            manifest.sets[replace_all(pattern, "{F}", folder)] = resolved;
        }
    }
    auto const sets = document.value("sets", json::object());
    for (auto const& [identifier, members] : sets.items())
        manifest.sets[identifier] = members.get<std::vector<std::string>>();
    auto const& default_set = document.at("default");
    if (default_set.is_string() && default_set.get<std::string>() == "all-allow")
        manifest.sets["default"] = all_allow;
    else
        manifest.sets["default"] = default_set.get<std::vector<std::string>>();
    return manifest;
}

// "core:window" -> "window", "sql" -> "sql", "core" -> "" (no commands of its own).
std::string service_of(std::string const& manifest_key) {
    if (manifest_key == "core")
        return "";
    if (manifest_key.rfind("core:", 0) == 0)
        return manifest_key.substr(5);
    return manifest_key;
}

struct Resolver {
    std::map<std::string, Manifest> manifests;
    Tables tables;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::string context;

    void add_permission(std::string const& manifest_key, std::string const& identifier,
                        Permission const& permission, std::vector<ScopeEntry> const& extra_allow,
                        std::vector<ScopeEntry> const& extra_deny) {
        auto service = service_of(manifest_key);
        bool has_commands = !permission.allow.empty() || !permission.deny.empty();
        std::vector<ScopeEntry> allow = permission.scope_allow, deny = permission.scope_deny;
        allow.insert(allow.end(), extra_allow.begin(), extra_allow.end());
        deny.insert(deny.end(), extra_deny.begin(), extra_deny.end());
        if (!has_commands) {
            if (!allow.empty() || !deny.empty()) {
                if (service.empty())
                    fail("scope-only permission without a service: " + identifier);
                // A scope named twice (directly and through a set) is one scope.
                auto& global = tables.global_scopes[service];
                auto add_unique = [](std::vector<ScopeEntry>& into, std::vector<ScopeEntry> const& entries) {
                    for (auto const& entry : entries) {
                        bool present = false;
                        for (auto const& existing : into)
                            present =
                                present || (existing.kind == entry.kind && existing.pattern == entry.pattern);
                        if (!present)
                            into.push_back(entry);
                    }
                };
                add_unique(global.first, allow);
                add_unique(global.second, deny);
            }
            return;
        }
        if (service.empty())
            fail("permission with commands in the core manifest: " + identifier);
        std::optional<unsigned> scope_id;
        if (!allow.empty() || !deny.empty()) {
            scope_id = tables.next_scope_id++;
            tables.command_scopes[*scope_id] = {allow, deny};
        }
        Grant grant{context, windows, webviews, scope_id};
        for (auto const& command : permission.allow)
            tables.allowed["plugin:" + service + "|" + command].push_back(grant);
        for (auto const& command : permission.deny)
            tables.denied["plugin:" + service + "|" + command].push_back(grant);
    }

    void resolve(std::string const& reference, std::vector<ScopeEntry> const& extra_allow,
                 std::vector<ScopeEntry> const& extra_deny, std::set<std::string>& in_progress) {
        auto colon = reference.rfind(':');
        if (colon == std::string::npos)
            fail("permission reference without a manifest key: " + reference);
        auto key = reference.substr(0, colon);
        auto identifier = reference.substr(colon + 1);
        auto manifest = manifests.find(key);
        if (manifest == manifests.end())
            fail("no permission manifest for " + key + " (in " + reference + ")");
        if (!in_progress.insert(reference).second)
            fail("permission set cycle at " + reference);
        if (auto set = manifest->second.sets.find(identifier); set != manifest->second.sets.end()) {
            for (auto const& member : set->second)
                resolve(member.find(':') != std::string::npos ? member : key + ":" + member, extra_allow,
                        extra_deny, in_progress);
        } else if (auto permission = manifest->second.permissions.find(identifier);
                   permission != manifest->second.permissions.end()) {
            add_permission(key, identifier, permission->second, extra_allow, extra_deny);
        } else {
            fail("unknown permission " + reference);
        }
        in_progress.erase(reference);
    }
};

std::string quoted(std::string const& text) {
    return json(text).dump();
}

std::string strings(std::vector<std::string> const& values) {
    std::string out = "{";
    for (auto const& value : values)
        out += quoted(value) + ", ";
    return out + "}";
}

std::string entries(std::vector<ScopeEntry> const& values) {
    std::string out = "{";
    for (auto const& value : values)
        out += std::string("{ ScopeEntry::Kind::") + (value.kind == "path" ? "Path" : "Url") + ", " +
               quoted(value.pattern) + " }, ";
    return out + "}";
}

std::string grant_table(std::map<std::string, std::vector<Grant>> const& table) {
    std::ostringstream out;
    for (auto const& [key, grants] : table) {
        out << "        { " << quoted(key) << ", {";
        for (auto const& grant : grants) {
            out << " Grant { GrantContext::" << (grant.context == "remote" ? "Remote" : "Local") << ", "
                << strings(grant.windows) << ", " << strings(grant.webviews) << ", {}, "
                << (grant.scope_id ? "std::optional<std::uint32_t>(" + std::to_string(*grant.scope_id) + ")"
                                   : std::string("std::nullopt"))
                << " },";
        }
        out << " } },\n";
    }
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        fail("usage: tourvane-capability-generator <manifest folder> <capability file> <output .cpp>");
    Resolver resolver;
    for (auto const& file : std::filesystem::directory_iterator(argv[1])) {
        if (file.path().extension() != ".json")
            continue;
        std::ifstream input(file.path());
        auto manifest = read_manifest(json::parse(input));
        if (!resolver.manifests.emplace(manifest.key, manifest).second)
            fail("two manifests for " + manifest.key);
    }
    std::ifstream capability_input(argv[2]);
    auto capability = json::parse(capability_input);
    resolver.windows = capability.value("windows", std::vector<std::string>{});
    resolver.webviews = capability.value("webviews", std::vector<std::string>{});
    resolver.context = capability.value("context", std::string("local"));
    for (auto const& reference : capability.at("permissions")) {
        std::set<std::string> in_progress;
        if (reference.is_string()) {
            resolver.resolve(reference.get<std::string>(), {}, {}, in_progress);
        } else {
            resolver.resolve(reference.at("identifier").get<std::string>(),
                             read_scope_entries(reference.value("allow", json::array())),
                             read_scope_entries(reference.value("deny", json::array())), in_progress);
        }
    }

    auto const& tables = resolver.tables;
    std::ostringstream out;
    out << "// Generated by tourvane-capability-generator from context/capabilities; do not edit.\n"
        << "#include \"CapabilityData.h\"\n\nnamespace tourvane {\n\n"
        << "CapabilityTableData const& compiled_capability_tables()\n{\n"
        << "    static CapabilityTableData const s_tables {\n    .allowed = {\n"
        << grant_table(tables.allowed) << "    },\n    .denied = {\n"
        << grant_table(tables.denied) << "    },\n    .command_scopes = {\n";
    for (auto const& [id, scope] : tables.command_scopes)
        out << "        { " << id << ", Scope { " << entries(scope.first) << ", " << entries(scope.second)
            << " } },\n";
    out << "    },\n    .global_scopes = {\n";
    for (auto const& [service, scope] : tables.global_scopes)
        out << "        { " << quoted(service) << ", Scope { " << entries(scope.first) << ", "
            << entries(scope.second) << " } },\n";
    out << "    },\n    };\n    return s_tables;\n}\n\n}\n";

    auto text = out.str();
    std::ifstream existing(argv[3]);
    std::stringstream existing_text;
    existing_text << existing.rdbuf();
    if (existing_text.str() != text) // unchanged output keeps dependants from rebuilding
        std::ofstream(argv[3]) << text;
    return 0;
}
