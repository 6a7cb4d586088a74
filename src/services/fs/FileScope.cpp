/*
 * Decides whether a path may be used by reducing it to one canonical form and comparing that form
 * with patterns and run-time grants. check canonicalizes first and refuses what has no canonical
 * form, then tries the deny entries, the allow entries and the grants in that order. Pattern base
 * folders and granted paths go through the same canonicalization, so both sides of a comparison
 * are physical paths. On success the caller gets the canonical path back and can work on the very
 * string that was compared. The grants are shared state and are touched only under m_lock.
 */
#include "services/fs/FileScope.h"

#include "registry/CommandGate.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace tourvane {

// Returns views into the argument, so the string behind it must outlive the result. Empty pieces
// are dropped: "/a//b/" gives "a" and "b", and "/" gives no components.
static std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

static std::optional<std::string> real_path(std::string const& path) {
    // With a null buffer realpath allocates the result with malloc, so it has to be released with
    // free and not delete.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::string> canonical_for_scope(std::string const& path) {
    // c_str() ends at the first NUL, so a path holding one would be resolved as a shorter path
    // than the one compared.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    auto parts = components(path);
    // Find the longest prefix that exists; resolve it physically, append the rest verbatim.
    for (std::size_t existing = parts.size() + 1; existing-- > 0;) {
        // For "/a/b/new" the prefixes tried are "/a/b/new", "/a/b", "/a" and "/". If "/a/b" is the
        // first that exists and links to "/c", the result is "/c/new".
        std::string prefix = "/";
        for (std::size_t i = 0; i < existing; ++i)
            prefix += std::string(parts[i]) + (i + 1 < existing ? "/" : "");
        auto resolved = real_path(prefix);
        if (!resolved)
            continue;
        std::string result = *resolved;
        for (std::size_t i = existing; i < parts.size(); ++i) {
            // A ".." after a missing folder cannot be resolved on disk, and kept as text it would
            // match "**" like an ordinary name.
            if (parts[i] == "." || parts[i] == "..")
                return std::nullopt;
            // Only the root resolves to a path that already ends in a slash.
            if (result.back() != '/')
                result += '/';
            result += parts[i];
        }
        return result;
    }
    return std::nullopt;
}

static bool segment_matches(std::string_view pattern, std::string_view segment) {
    return glob_matches(pattern, segment); // within one component: the segment has no "/"
}

// p and t index the next unmatched component of the pattern and of the path; both lists must run
// out together for a match.
static bool match_components(std::vector<std::string_view> const& pattern, std::size_t p,
                             std::vector<std::string_view> const& path, std::size_t t) {
    if (p == pattern.size())
        return t == path.size();
    if (pattern[p] == "**") {
        for (std::size_t skip = t; skip <= path.size(); ++skip)
            if (match_components(pattern, p + 1, path, skip))
                return true;
        return false;
    }
    return t < path.size() && segment_matches(pattern[p], path[t]) &&
           match_components(pattern, p + 1, path, t + 1);
}

bool path_glob_matches(std::string_view pattern, std::string_view path) {
    return match_components(components(pattern), 0, components(path), 0);
}

bool FileScope::matches_entry(std::string const& canonical, ScopeEntry const& entry) const {
    if (entry.kind != ScopeEntry::Kind::Path)
        return false;
    std::string pattern = entry.pattern;
    if (!pattern.empty() && pattern[0] == '$') {
        auto slash = pattern.find('/');
        auto variable = pattern.substr(0, slash);
        auto base = m_folders.resolve_variable(variable);
        if (!base)
            return false;
        // The base folder itself may be reached through a symbolic link (a moved home folder).
        auto canonical_base = canonical_for_scope(*base);
        if (!canonical_base)
            return false;
        pattern = *canonical_base + (slash == std::string::npos ? std::string() : pattern.substr(slash));
    }
    return path_glob_matches(pattern, canonical);
}

void FileScope::allow_path(std::string const& path, Depth depth) {
    // A path without a canonical form is dropped silently, and a later check of it is refused.
    auto canonical = canonical_for_scope(path);
    if (!canonical)
        return;
    std::lock_guard guard(m_lock);
    m_granted.emplace_back(*canonical, depth);
}

ErrorOr<std::string> FileScope::check(std::string const& path, Scope const& scope) const {
    auto forbidden = Error::with_kind("Scope", "forbidden path: " + path);
    auto canonical = canonical_for_scope(path);
    if (!canonical)
        return forbidden;
    // Deny comes before both other sources, so neither an allow entry nor a picked file can
    // override it.
    for (auto const& entry : scope.deny)
        if (matches_entry(*canonical, entry))
            return forbidden;
    for (auto const& entry : scope.allow)
        if (matches_entry(*canonical, entry))
            return *canonical;
    std::lock_guard guard(m_lock);
    for (auto const& [granted, depth] : m_granted) {
        if (*canonical == granted)
            return *canonical;
        // The character after the prefix must be a slash, so a grant of "/x/outside" covers
        // "/x/outside/a" but not "/x/outside-other". The size test keeps that index inside the
        // string.
        if (depth == Depth::Recursive && canonical->size() > granted.size() &&
            canonical->compare(0, granted.size(), granted) == 0 && (*canonical)[granted.size()] == '/')
            return *canonical;
    }
    return forbidden;
}

} // namespace tourvane
