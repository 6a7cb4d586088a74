/*
 * Answers path questions from pages by string work alone, without checking that a path exists. A
 * call goes through the command table, whose entries pair a command name with a handler taking
 * decoded arguments. Directory numbers become folders through m_folders, except the one built from
 * GLib's user data directory. join and normalize share normalize_path, and both turn an empty
 * result into ".", while resolve_directory leaves its result as it was put together.
 */
#include "registry/builtin/PathGroup.h"

#include "ipc/IpcNames.h"
#include "scripts/PageScripts.h"

#include <glib.h>

namespace tourvane {

static CommandTable<PathGroup> const s_path_commands{
    command("resolve_directory", &PathGroup::resolve_directory),
    command("join", &PathGroup::join),
    command("normalize", &PathGroup::normalize),
    command("is_absolute", &PathGroup::is_absolute),
};

bool PathGroup::handle_command(InvokeCall const& call) {
    return s_path_commands.dispatch(*this, call);
}

std::optional<std::string> PathGroup::page_script() const {
    return wrapped_service_script(std::string("Object.defineProperty(window.") + ipc_names::internals_object +
                                  ".plugins, 'path', { value: Object.freeze({ sep: JSON.parse('\"/\"'), "
                                  "delimiter: JSON.parse('\":\"') }) });");
}

// A null value is reported as a missing key. A value that is present but yields no integer passes
// the first check and is refused by the second, which quotes the value and lists the numbers 1 to
// 23.
ErrorOr<PathGroup::DirectoryArguments> PathGroup::DirectoryArguments::decode(ArgumentReader& reader) {
    auto directory = TRY(reader.optional_integer("directory"));
    if (!directory) {
        if (reader.value("directory").is_null())
            return reader.invalid("directory",
                                  "command " + reader.call().command + " missing required key directory");
    }
    // These bounds must match base_directory's table, which has 24 slots with slot 0 unused;
    // adding a directory means changing the limit here, in the loop below and there.
    if (!directory || *directory < 1 || *directory > 23) {
        std::string expected;
        for (int i = 1; i <= 23; ++i)
            expected += (i > 1 ? ", " : "") + std::to_string(i);
        return reader.invalid("directory", "invalid value: " + reader.value("directory").dump() +
                                               ", expected one of: " + expected);
    }
    return DirectoryArguments{int(*directory), TRY(reader.optional_string("path"))};
}

ErrorOr<PathGroup::JoinArguments> PathGroup::JoinArguments::decode(ArgumentReader& reader) {
    auto list = TRY(reader.array("paths"));
    JoinArguments arguments;
    // One entry that isn't a string refuses the whole call; an empty list is accepted and join
    // then answers ".".
    for (auto const& entry : list) {
        if (!entry.is_string())
            return reader.invalid("paths",
                                  "invalid type: " + std::string(entry.type_name()) + ", expected a string");
        arguments.paths.push_back(entry.get<std::string>());
    }
    return arguments;
}

ErrorOr<PathGroup::PathArgument> PathGroup::PathArgument::decode(ArgumentReader& reader) {
    return PathArgument{TRY(reader.string("path"))};
}

std::optional<std::string> PathGroup::base_directory(int number) const {
    // Indexed directly by the directory number, so the order is fixed: 7 gives $DOWNLOAD and 15
    // gives $APPLOCALDATA. Slot 0 is null and the range check below keeps it from being read.
    static char const* const s_variables[] = {
        nullptr,     "$AUDIO",  "$CACHE",   "$CONFIG",   "$DATA", "$LOCALDATA", "$DOCUMENT", "$DOWNLOAD",
        "$PICTURE",  "$PUBLIC", "$VIDEO",   "$RESOURCE", "$TEMP", "$APPCONFIG", "$APPDATA",  "$APPLOCALDATA",
        "$APPCACHE", "$APPLOG", "$DESKTOP", "$EXE",      "$FONT", "$HOME",      "$RUNTIME",  "$TEMPLATE"};
    if (number < 1 || number > 23)
        return std::nullopt;
    // Number 20 returns before the lookup, so its table entry only holds the place that keeps 21
    // to 23 aligned.
    if (number == 20) // Font
        return std::string(g_get_user_data_dir()) + "/fonts";
    return m_folders.resolve_variable(s_variables[number]);
}

void PathGroup::resolve_directory(InvokeCall const& call, DirectoryArguments arguments) {
    auto location = base_directory(arguments.directory);
    if (!location)
        return call.reject("unknown path");
    // An absolute path replaces the base entirely; a relative one is appended with exactly one
    // added slash if the base lacks it. With base "/home/u", "/etc" gives "/etc", "a" gives
    // "/home/u/a" and an empty path gives "/home/u/".
    if (arguments.path) {
        if (!arguments.path->empty() && (*arguments.path)[0] == '/')
            location = *arguments.path;
        else
            location = *location + (location->ends_with('/') ? "" : "/") + *arguments.path;
    }
    call.resolve(*location);
}

// Splits on "/" and keeps a stack of parts: ".." pops one, while "." and empty parts vanish. So
// "/a//b/./../c" leaves a and c and gives "/a/c", and "/../a" stays under the root as "/a".
std::string normalize_path(std::string_view text) {
    std::vector<std::string> parts;
    bool rooted = !text.empty() && text[0] == '/';
    std::size_t start = 0;
    // The bound includes text.size() so that the search may start just past a trailing slash; that
    // pass finds an empty part, which is skipped, and then start passes the size and ends the
    // loop.
    while (start <= text.size()) {
        auto end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    std::string result = rooted ? "/" : "";
    for (auto const& part : parts) {
        // The test for an empty result keeps a relative path from gaining a leading slash, and the
        // test for a final slash keeps the root from being doubled.
        if (!result.empty() && !result.ends_with('/') && !result.ends_with('\\'))
            result += '/';
        result += part;
    }
    return result;
}

// A later absolute entry does not restart the path: "/a" and "/b" build "/a//b/", which normalises
// to "/a/b". The trailing slash added after the last entry disappears in the same step.
std::string join_paths(std::vector<std::string> const& paths) {
    std::string joined;
    for (auto const& path : paths) {
        if (path.empty())
            continue;
        joined += path;
        if (!path.ends_with('/') && !path.ends_with('\\'))
            joined += '/';
    }
    auto normalized = normalize_path(joined);
    return normalized.empty() ? "." : normalized;
}

void PathGroup::join(InvokeCall const& call, JoinArguments arguments) {
    call.resolve(join_paths(arguments.paths));
}

void PathGroup::normalize(InvokeCall const& call, PathArgument argument) {
    auto normalized = normalize_path(argument.path);
    call.resolve(normalized.empty() ? "." : normalized);
}

void PathGroup::is_absolute(InvokeCall const& call, PathArgument argument) {
    call.resolve(!argument.path.empty() && argument.path[0] == '/');
}

} // namespace tourvane
