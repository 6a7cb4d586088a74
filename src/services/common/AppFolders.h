// The folders of the running user and of this application, by the path variables the
// capability scopes use ("$APPLOCALDATA") and by the numbers of the path group's base folders.
// They follow the XDG base directories: configuration, data and local data share
// $XDG_DATA_HOME/<identifier> so that the database and the attachments stay together.
//
//     AppFolders folders("com.tourvane.desktop");
//     folders.local_data();                    // ~/.local/share/com.tourvane.desktop
//     folders.resolve_variable("$DOWNLOAD");   // ~/Downloads (or the XDG user folder)
#pragma once

#include <optional>
#include <string>

namespace tourvane {

class AppFolders {
public:
    explicit AppFolders(std::string identifier);

    std::string const& identifier() const { return m_identifier; }
    std::string config() const;
    std::string data() const;
    std::string local_data() const;
    std::string cache() const;
    std::string log() const;

    // "$APPLOCALDATA", "$HOME", ...; nothing for an unknown variable or a folder this user lacks.
    std::optional<std::string> resolve_variable(std::string const& variable) const;

private:
    std::string m_identifier;
};

} // namespace tourvane
