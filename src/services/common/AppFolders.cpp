/*
 * Builds folder paths from GLib's user directories, either for this application, by adding its
 * identifier, or for the user as a whole. resolve_variable() maps a scope variable onto these
 * methods, onto a bare GLib directory or, through a table, onto a user folder such as Downloads.
 * Paths are only put together as text: nothing here creates a folder or checks that it exists.
 */
#include "services/common/AppFolders.h"

#include <glib.h>
#include <map>

namespace tourvane {

AppFolders::AppFolders(std::string identifier) : m_identifier(std::move(identifier)) {
}

static std::string join(std::string const& base, std::string const& name) {
    return base + "/" + name;
}

std::string AppFolders::config() const {
    return join(g_get_user_data_dir(), m_identifier);
}
std::string AppFolders::data() const {
    return join(g_get_user_data_dir(), m_identifier);
}
std::string AppFolders::local_data() const {
    return join(g_get_user_data_dir(), m_identifier);
}
std::string AppFolders::cache() const {
    return join(g_get_user_cache_dir(), m_identifier);
}
// Logs go under the state directory, not with the data: by default
// ~/.local/state/com.tourvane.desktop/logs.
std::string AppFolders::log() const {
    return join(join(g_get_user_state_dir(), m_identifier), "logs");
}

// The user's folder from the XDG user-dirs settings, else the usual name in the home folder.
static std::optional<std::string> special(GUserDirectory directory, char const* usual_name) {
    // GLib owns the returned string and gives null for a folder that is not set up, so the path is
    // copied out.
    if (auto const* path = g_get_user_special_dir(directory))
        return std::string(path);
    return std::string(g_get_home_dir()) + "/" + usual_name;
}

// The match is exact, with the dollar sign and with no path after it: "$DOWNLOAD/a.pdf" gives
// nothing, so a caller must split off the variable first.
std::optional<std::string> AppFolders::resolve_variable(std::string const& variable) const {
    if (variable == "$APPCONFIG")
        return config();
    if (variable == "$APPDATA")
        return data();
    if (variable == "$APPLOCALDATA")
        return local_data();
    if (variable == "$APPCACHE")
        return cache();
    if (variable == "$APPLOG")
        return log();
    if (variable == "$HOME")
        return std::string(g_get_home_dir());
    // $CONFIG is the user's configuration root (~/.config by default), while $APPCONFIG lies under
    // the data directory, so the second is not inside the first.
    if (variable == "$CONFIG")
        return std::string(g_get_user_config_dir());
    if (variable == "$DATA" || variable == "$LOCALDATA")
        return std::string(g_get_user_data_dir());
    if (variable == "$CACHE")
        return std::string(g_get_user_cache_dir());
    if (variable == "$TEMP")
        return std::string(g_get_tmp_dir());
    if (variable == "$RUNTIME")
        return std::string(g_get_user_runtime_dir());
    static std::map<std::string, std::pair<GUserDirectory, char const*>> const s_special{
        {"$DESKTOP", {G_USER_DIRECTORY_DESKTOP, "Desktop"}},
        {"$DOCUMENT", {G_USER_DIRECTORY_DOCUMENTS, "Documents"}},
        {"$DOWNLOAD", {G_USER_DIRECTORY_DOWNLOAD, "Downloads"}},
        {"$AUDIO", {G_USER_DIRECTORY_MUSIC, "Music"}},
        {"$PICTURE", {G_USER_DIRECTORY_PICTURES, "Pictures"}},
        {"$PUBLIC", {G_USER_DIRECTORY_PUBLIC_SHARE, "Public"}},
        {"$TEMPLATE", {G_USER_DIRECTORY_TEMPLATES, "Templates"}},
        {"$VIDEO", {G_USER_DIRECTORY_VIDEOS, "Videos"}},
    };
    if (auto found = s_special.find(variable); found != s_special.end())
        return special(found->second.first, found->second.second);
    return std::nullopt;
}

} // namespace tourvane
