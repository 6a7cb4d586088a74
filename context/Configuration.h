// The compiled-in configuration of the application: identity, version, the windows to create
// and the native services' configuration sections.
//
// Nothing here is read from a file or the environment at run time; build_application_context()
// fills it from constants (and from deployment settings fixed when the program was built).
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tourvane {

struct SemanticVersion {
    std::uint64_t major{0};
    std::uint64_t minor{0};
    std::uint64_t patch{0};
    std::string pre_release;
    std::string build;

    // "1.2.0", "1.2.0-beta.1+abc"; nothing for text that is not a semantic version.
    static std::optional<SemanticVersion> parse(std::string const& text);
    std::string to_string() const;
    bool operator==(SemanticVersion const&) const = default;
};

enum class TitleBarStyle {
    Standard,
};

// One window the application creates at start. Unset optionals mean "the system's or the web
// view's default".
struct WindowDescription {
    std::string label;
    bool create{true};
    std::string url;
    std::string title;
    double width{800};
    double height{600};
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<double> x;
    std::optional<double> y;
    bool center{false};
    bool resizable{true};
    bool maximizable{true};
    bool minimizable{true};
    bool closable{true};
    bool focus{true};
    bool focusable{true};
    bool visible{true};
    bool decorations{true};
    bool shadow{true};
    bool drag_drop_enabled{true};
    bool allow_link_preview{true};
    bool fullscreen{false};
    bool maximized{false};
    bool transparent{false};
    bool always_on_top{false};
    bool always_on_bottom{false};
    bool visible_on_all_workspaces{false};
    bool content_protected{false};
    bool skip_taskbar{false};
    bool hidden_title{false};
    bool accept_first_mouse{false};
    bool incognito{false};
    bool zoom_hotkeys_enabled{false};
    bool browser_extensions_enabled{false};
    bool use_https_scheme{false};
    bool javascript_disabled{false};
    std::optional<std::string> theme;
    std::optional<bool> devtools;
    std::optional<std::string> user_agent;
    std::optional<std::string> background_color;
    std::optional<std::string> proxy_url;
    std::optional<std::string> tabbing_identifier;
    TitleBarStyle title_bar_style{TitleBarStyle::Standard};
};

struct Configuration {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::optional<std::string> copyright;
    std::optional<std::string> publisher;
    bool freeze_prototype{false};
    std::optional<std::string> content_security_policy;
    // Service name -> the JSON section its start-up step receives.
    std::map<std::string, nlohmann::json> native_service_sections;
    std::vector<WindowDescription> windows;

    // The section for a service, or JSON null when it has none.
    nlohmann::json section_for(std::string const& service_name) const;
};

struct ProductInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

} // namespace tourvane
