/*
 * Resolves a command call to the grants and scopes that allow it, or to nothing. The full command
 * key is looked up first among the denied entries and then among the allowed ones, and a grant
 * counts only if it fits the caller's origin and its window or webview label. The scopes of the
 * grants that remain are merged with the global scope of the service named in the key. The gate
 * reads the tables through a reference, so they must outlive it.
 */
#include "registry/CommandGate.h"

namespace tourvane {

bool glob_matches(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtrack point: linear for the short labels and addresses here.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one more character and the pattern restarts just
            // after it. With "*ab" against "aab", b fails on the second a, resume goes from 0 to
            // 1, and the retry matches to the end.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over once the text has ended can match nothing, so "*" accepts an empty text.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::optional<CommandName> split_command_name(std::string_view full_name) {
    constexpr std::string_view prefix = "plugin:";
    // substr clamps its length, so a name shorter than the prefix compares unequal instead of
    // throwing.
    if (full_name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    auto rest = full_name.substr(prefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos)
        return CommandName{std::string(rest), {}};
    auto command = rest.substr(bar + 1);
    // A second bar ends the command: "plugin:a|b|c" gives "a" and "b", and "c" is dropped.
    return CommandName{std::string(rest.substr(0, bar)), std::string(command.substr(0, command.find('|')))};
}

// The origin must fit before labels are looked at; after that one hit in either pattern list is
// enough. A grant with both lists empty matches nothing, and neither does a remote grant without
// URLs.
static bool grant_matches(Grant const& grant, std::string_view window_label, std::string_view webview_label,
                          OriginClass const& origin) {
    if (grant.context == GrantContext::Local) {
        if (!origin.is_local)
            return false;
    } else {
        if (origin.is_local)
            return false;
        bool url_matches = false;
        for (auto const& pattern : grant.remote_urls)
            url_matches = url_matches || glob_matches(pattern, origin.url);
        if (!url_matches)
            return false;
    }
    for (auto const& pattern : grant.window_patterns)
        if (glob_matches(pattern, window_label))
            return true;
    for (auto const& pattern : grant.webview_patterns)
        if (glob_matches(pattern, webview_label))
            return true;
    return false;
}

static std::vector<Grant> matching_grants(std::map<std::string, std::vector<Grant>> const& table,
                                          std::string_view key, std::string_view window_label,
                                          std::string_view webview_label, OriginClass const& origin) {
    std::vector<Grant> result;
    auto found = table.find(std::string(key));
    if (found == table.end())
        return result;
    for (auto const& grant : found->second)
        if (grant_matches(grant, window_label, webview_label, origin))
            result.push_back(grant);
    return result;
}

static void append_scope(Scope& into, Scope const& from) {
    into.allow.insert(into.allow.end(), from.allow.begin(), from.allow.end());
    into.deny.insert(into.deny.end(), from.deny.begin(), from.deny.end());
}

std::optional<CommandAccess> CommandGate::resolve_command_access(std::string_view command_key,
                                                                 std::string_view window_label,
                                                                 std::string_view webview_label,
                                                                 OriginClass const& origin) const {
    // One matching deny entry outweighs any number of allowed grants. It passes the same origin
    // and label test, so an entry for another window does not refuse this one.
    if (!matching_grants(m_tables.denied, command_key, window_label, webview_label, origin).empty())
        return std::nullopt;
    auto grants = matching_grants(m_tables.allowed, command_key, window_label, webview_label, origin);
    if (grants.empty())
        return std::nullopt;
    CommandAccess access{grants, {}};
    for (auto const& grant : grants) {
        // A grant without a scope id still allows the command; it just adds no scope entries.
        if (!grant.scope_id)
            continue;
        if (auto scope = m_tables.command_scopes.find(*grant.scope_id);
            scope != m_tables.command_scopes.end())
            append_scope(access.scope, scope->second);
    }
    // Added once and after the command scopes, even when no grant has a scope id.
    if (auto name = split_command_name(command_key))
        append_scope(access.scope, global_scope(name->service));
    return access;
}

Scope CommandGate::global_scope(std::string_view service) const {
    auto found = m_tables.global_scopes.find(std::string(service));
    return found == m_tables.global_scopes.end() ? Scope{} : found->second;
}

} // namespace tourvane
