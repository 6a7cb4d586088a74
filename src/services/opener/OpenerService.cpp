/*
 * Turns page requests into launches of the desktop's default application. Each command goes
 * through its service's table to a method that first decides, from the decoded arguments and the
 * scope or pattern, whether the request may go on, and answers a refusal at once. What passes is
 * handed to run_in_background, which calls open_with_default_handler and resolves or rejects the
 * call with its outcome. The two page scripts feed the same commands, turning clicks on links into
 * invokes. The checks therefore have to come before the background step, since nothing after it
 * looks at scopes again.
 */
#include "services/opener/OpenerService.h"

#include "common/Log.h"
#include "ipc/IpcNames.h"
#include "scripts/PageScripts.h"
#include "services/common/Tasks.h"
#include "services/fs/FsService.h"

#include <cstdio>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tourvane {

// Success means that a handler was launched, not that it could show the address: the exit status
// of xdg-open is not looked at. If both ways fail, the error carries both reasons, joined by a
// semicolon.
ErrorOr<void> open_with_default_handler(std::string const& uri) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return {};
    // The message is copied before g_clear_error frees it. Clearing also sets error back to null,
    // which GLib requires before the same pointer is passed to the spawn below.
    std::string reason = error ? error->message : "no default application";
    g_clear_error(&error);
    // Without a desktop session GIO may know no handler; xdg-open asks the desktop's own tools.
    char const* argv[] = {"xdg-open", uri.c_str(), nullptr};
    // The address travels as one argv entry and no shell reads it, so spaces, quotes and
    // ampersands in it need no escaping.
    if (g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                      nullptr, &error))
        return {};
    if (error)
        reason += "; " + std::string(error->message);
    g_clear_error(&error);
    return Error::with_kind("Open", "cannot open " + uri + ": " + reason);
}

// Kinds of file that a desktop may run instead of showing: programs, scripts, launchers and
// installers. Documents of every other kind (text, csv, html, svg, calendar and contact files,
// mail) open in the user's default application.
static bool is_runnable_type(char const* type) {
    static constexpr char const* s_runnable[] = {"application/x-executable",
                                                 "application/x-pie-executable",
                                                 "application/x-sharedlib",
                                                 "application/x-desktop",
                                                 "application/x-shellscript",
                                                 "application/x-csh",
                                                 "text/x-python",
                                                 "text/x-python3",
                                                 "application/x-perl",
                                                 "application/x-ruby",
                                                 "application/x-php",
                                                 "application/x-java-archive",
                                                 "application/x-msdownload",
                                                 "application/x-ms-dos-executable",
                                                 "application/x-msi",
                                                 "application/vnd.appimage",
                                                 "application/x-appimage",
                                                 "application/x-deb",
                                                 "application/vnd.debian.binary-package",
                                                 "application/x-rpm",
                                                 "application/vnd.flatpak.ref",
                                                 "application/x-ms-shortcut",
                                                 "application/x-bat"};
    for (auto const* runnable : s_runnable)
        // Exact kinds: the type database makes documents such as JSON descendants of executables.
        if (g_content_type_equals(type, runnable))
            return true;
    return false;
}

// Compares the end of the whole path, lower-cased, so setup.EXE is caught by .exe. The name alone
// decides here; the file is not read.
static bool has_runnable_extension(std::string const& path) {
    static constexpr char const* s_extensions[] = {
        ".desktop",  ".sh",  ".bash", ".zsh", ".csh", ".ksh",        ".fish", ".py",  ".pyw", ".pl",
        ".rb",       ".php", ".jar",  ".exe", ".msi", ".bat",        ".cmd",  ".com", ".ps1", ".vbs",
        ".appimage", ".run", ".bin",  ".deb", ".rpm", ".flatpakref", ".snap", ".so",  ".lnk", ".scr"};
    // Only ASCII letters are folded, whatever the locale, and the bytes of other characters stay
    // as they are. The copy is freed on both ways out of the function.
    g_autofree char* lower = g_ascii_strdown(path.c_str(), -1);
    for (auto const* extension : s_extensions)
        if (g_str_has_suffix(lower, extension))
            return true;
    return false;
}

// Runs from the cheapest test to the dearest: file status, name, first bytes, then the guessed
// types. The first sign of a program ends it with false, and so does a path that cannot be
// examined. stat follows symbolic links, so mode and kind are those of the target.
bool is_safe_to_open(std::string const& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    // Folders must be accepted before the execute bits are tested: on a folder those bits mean
    // permission to enter, and nearly all folders have them.
    if (S_ISDIR(info.st_mode))
        return true;
    // Pipes, sockets and devices stop here, before fopen, which could block on a pipe without a
    // writer. One execute bit for owner, group or others is enough to refuse: 0755 fails even for
    // a PDF, 0644 goes on.
    if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return false;
    if (has_runnable_extension(path))
        return false;
    // By name and by content: a script without a telling name is still a script.
    std::string head(256, '\0');
    if (FILE* file = std::fopen(path.c_str(), "rbe")) {
        // Cut to the bytes really read, so that the zero padding of a short file does not take
        // part in the content guess. A file of 8 bytes leaves a head of 8.
        head.resize(std::fread(head.data(), 1, head.size(), file));
        std::fclose(file);
    }
    if (head.starts_with("#!"))
        return false;
    // The two guesses are made apart, one from the name without data and one from the data without
    // a name, so that a harmless name cannot outvote telling content, or the reverse.
    g_autofree char* by_name = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    g_autofree char* by_content =
        g_content_type_guess(nullptr, reinterpret_cast<guchar const*>(head.data()), head.size(), nullptr);
    // Either guess is enough to refuse. A null guess counts as not runnable and leaves the
    // decision to the other one.
    return !(by_name && is_runnable_type(by_name)) && !(by_content && is_runnable_type(by_content));
}

bool matches_open_pattern(std::string_view address) {
    if (address.size() > max_open_address_length)
        return false;
    for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
        if (!address.starts_with(prefix) || address.size() < prefix.size() + 2)
            continue;
        // The first character must be an ASCII letter, digit or underscore. "tel:+49" fails on the
        // plus sign, and a host starting with a non-ASCII letter fails on its first UTF-8 byte.
        auto first = static_cast<unsigned char>(address[prefix.size()]);
        auto next = address[prefix.size() + 1];
        // A word character, then one more that is not a line end (the pattern's "\\w+" and ".+").
        if ((g_ascii_isalnum(first) || first == '_') && next != '\n' && next != '\r')
            return true;
    }
    return false;
}

// Builds a click listener on the body that climbs from the clicked element to the nearest
// enclosing link, so a click on an image inside a link counts too. It acts only on links with
// target _blank. The command and the argument name are pasted into the script unescaped, so they
// must be plain literals without quotes.
static std::string link_handler_script(std::string const& command, std::string const& argument) {
    return wrapped_service_script(
        std::string(
            "function install() { const body = document.querySelector('body'); if (!body) return;\n") +
        "  body.addEventListener('click', (event) => { let target = event.target;\n" +
        "    while (target != null) { if (target.matches && target.matches('a')) break; target = "
        "target.parentElement; }\n" +
        "    if (!target) return; const href = target.href;\n" +
        "    if (href && ['http://', 'https://', 'mailto:', 'tel:', 'webcal:'].some((prefix) => "
        "href.startsWith(prefix)) && target.target === '_blank') {\n" +
        "      window." + ipc_names::internals_object + ".invoke('" + command + "', { " + argument +
        ": href }); event.preventDefault(); } }); }\n" +
        "if (document.readyState === 'complete' || document.readyState === 'interactive') install();\n" +
        "else window.addEventListener('DOMContentLoaded', install, true);");
}

// The names on the left are what pages send after "plugin:opener|". The script in page_script uses
// open_url by name, so renaming it here means changing the script as well.
static CommandTable<OpenerService> const s_opener_commands{
    command("open_url", &OpenerService::open_url),
    command("open_path", &OpenerService::open_path),
    command("reveal_item_in_dir", &OpenerService::reveal_item_in_dir),
};

bool OpenerService::handle_command(InvokeCall const& call) {
    return s_opener_commands.dispatch(*this, call);
}

// Listens on the window, which a bubbling click reaches after the body. Where the shell's script
// is on the page too, its preventDefault makes this listener skip the link, so one click does not
// open it twice. composedPath also finds links inside open shadow trees. Ctrl and shift clicks
// count as asking for a new window, while meta, alt and other mouse buttons are left to the page.
std::optional<std::string> OpenerService::page_script() const {
    return wrapped_service_script(
        std::string("window.addEventListener('click', (event) => {\n") +
        "  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;\n" +
        "  const anchor = event.composedPath().find((node) => node instanceof Node && "
        "node.nodeName.toUpperCase() === 'A');\n" +
        "  if (!anchor || !anchor.href) return;\n" +
        "  if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;\n" +
        "  const url = new URL(anchor.href);\n" +
        "  if (['http:', 'https:', 'mailto:', 'tel:', 'webcal:'].includes(url.protocol)) {\n" +
        "    event.preventDefault(); window." + ipc_names::internals_object +
        ".invoke('plugin:opener|open_url', { url });\n  }\n});");
}

// The optional `with` is read although no program can be chosen, so that open_url can refuse a
// request naming one instead of quietly using the default.
ErrorOr<OpenerService::UrlArguments> OpenerService::UrlArguments::decode(ArgumentReader& reader) {
    return UrlArguments{TRY(reader.string("url")), TRY(reader.optional_string("with"))};
}

ErrorOr<OpenerService::PathArguments> OpenerService::PathArguments::decode(ArgumentReader& reader) {
    return PathArguments{path_from_argument(TRY(reader.string("path"))), TRY(reader.optional_string("with"))};
}

static std::string with_suffix(std::optional<std::string> const& with) {
    return with ? " with " + *with : "";
}

// An address needs at least one matching allow entry and no matching deny entry. Scope entries of
// other kinds are ignored, so an empty or path-only scope allows no address.
void OpenerService::open_url(InvokeCall const& call, UrlArguments arguments) {
    bool allowed = false;
    for (auto const& entry : call.access.scope.allow)
        allowed =
            allowed || (entry.kind == ScopeEntry::Kind::Url && glob_matches(entry.pattern, arguments.url));
    // Runs after the allow entries so that deny wins: once a deny pattern matches, allowed stays
    // false for the rest of the loop.
    for (auto const& entry : call.access.scope.deny)
        allowed =
            allowed && !(entry.kind == ScopeEntry::Kind::Url && glob_matches(entry.pattern, arguments.url));
    // Naming another program to run is not offered to pages.
    if (!allowed || arguments.with || arguments.url.size() > max_open_address_length)
        return call.reject("Not allowed to open url " + arguments.url + with_suffix(arguments.with));
    // The call and the address are captured by value because the work may run after this method
    // has returned and its parameters are gone.
    run_in_background([call, url = arguments.url] {
        auto opened = open_with_default_handler(url);
        opened.is_error() ? call.reject(opened.error().message()) : call.resolve(nullptr);
    });
}

// The refusal is worded up front from the path the page sent. The same text answers a path outside
// the scope, a named program and a runnable file, so the page is not told which one applied.
void OpenerService::open_path(InvokeCall const& call, PathArguments arguments) {
    auto refused = "Not allowed to open path " + arguments.path + with_suffix(arguments.with);
    auto path = m_environment->file_scope->check(arguments.path, call.access.scope);
    // The order matters: value() may be read only once is_error() has been ruled out, which the
    // short-circuit guarantees.
    if (path.is_error() || arguments.with || !is_safe_to_open(path.value()))
        return call.reject(refused);
    // What gets opened is the path that the scope check returned, the same one is_safe_to_open
    // examined, not the text from the page.
    run_in_background([call, path = path.release_value()] {
        // Percent-escapes the path, so a space becomes %20. It gives null for a path that is not
        // absolute, which is answered as "invalid path".
        g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        auto opened =
            uri ? open_with_default_handler(uri) : ErrorOr<void>(Error::with_kind("Open", "invalid path"));
        opened.is_error() ? call.reject(opened.error().message()) : call.resolve(nullptr);
    });
}

// Opens the folder that holds the item and does not select the item in it. The scope check is made
// on the item, not on the folder. The item itself is never launched, so is_safe_to_open is not
// asked.
void OpenerService::reveal_item_in_dir(InvokeCall const& call, PathArguments arguments) {
    auto path = m_environment->file_scope->check(arguments.path, call.access.scope);
    if (path.is_error())
        return call.reject("Not allowed to open path " + arguments.path);
    run_in_background([call, path = path.release_value()] {
        // For /home/a/plan.pdf this gives /home/a, and that folder is what the file manager is
        // asked to show.
        g_autofree char* folder = g_path_get_dirname(path.c_str());
        g_autofree char* uri = g_filename_to_uri(folder, nullptr, nullptr);
        auto opened =
            uri ? open_with_default_handler(uri) : ErrorOr<void>(Error::with_kind("Open", "invalid path"));
        opened.is_error() ? call.reject(opened.error().message()) : call.resolve(nullptr);
    });
}

static CommandTable<ShellService> const s_shell_commands{
    command("open", &ShellService::open),
};

bool ShellService::handle_command(InvokeCall const& call) {
    return s_shell_commands.dispatch(*this, call);
}

// The argument is called "path" although it carries an address, because OpenArguments::decode
// reads it under that key.
std::optional<std::string> ShellService::page_script() const {
    return link_handler_script("plugin:shell|open", "path");
}

ErrorOr<ShellService::OpenArguments> ShellService::OpenArguments::decode(ArgumentReader& reader) {
    return OpenArguments{TRY(reader.string("path")), TRY(reader.optional_string("with"))};
}

// Uses the fixed pattern instead of the call's scope. A named program is refused with the same
// message as an address that does not match.
void ShellService::open(InvokeCall const& call, OpenArguments arguments) {
    if (!matches_open_pattern(arguments.path) || arguments.with)
        return call.reject(
            std::string("Scoped command argument at position 0 was found, but failed regex validation ") +
            default_open_pattern);
    run_in_background([call, url = arguments.path] {
        auto opened = open_with_default_handler(url);
        opened.is_error() ? call.reject(opened.error().message()) : call.resolve(nullptr);
    });
}

} // namespace tourvane
