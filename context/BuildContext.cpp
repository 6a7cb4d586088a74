/*
 * Fills the application's context from compiled-in constants: configuration with its one window
 * and updater section, product data, window icon, capability tables and front-end files.
 * build_application_context calls one helper for each of the larger parts and returns an object
 * that owns them. The same version text goes unchecked into the configuration and parsed into the
 * product data, where a malformed one stops the program. The version parser and the lookup of a
 * service's section are defined here too.
 */
#include "ApplicationContext.h"
#include "DeploymentSettings.h"

#include "common/ErrorOr.h"

#include <cctype>
#include <charconv>

namespace tourvane {

namespace {

constexpr char const s_product_name[] = "Tourvane";
// Must be a text that SemanticVersion::parse accepts, or every start ends in fatal_stop.
constexpr char const s_version[] = "1.2.0";
constexpr char const s_identifier[] = "com.tourvane.desktop";

WindowDescription main_window_description() {
    // Fields not set below keep the defaults of WindowDescription.
    WindowDescription window;
    window.label = "main";
    window.create = true;
    window.url = "index.html";
    window.title = s_product_name;
    window.width = 1280;
    window.height = 900;
    window.min_width = 800;
    window.min_height = 600;
    // Native file drops are off: files dropped on the page reach it as its own drop events.
    window.drag_drop_enabled = false;
    return window;
}

// The update service's section comes from the deployment settings fixed at build time; the
// source holds neither the address nor the key.
nlohmann::json updater_section() {
    // Created as an array from the start, so that without an endpoint the section holds an empty
    // list and not null.
    auto endpoints = nlohmann::json::array();
    if (deployment::update_endpoint[0] != '\0')
        endpoints.push_back(deployment::update_endpoint);
    // nlohmann::json reads a list of pairs that each begin with a string as an object, so this
    // yields two named members.
    return {{"endpoints", endpoints}, {"pubkey", deployment::update_public_key}};
}

std::unique_ptr<Configuration> build_configuration() {
    auto configuration = std::make_unique<Configuration>();
    configuration->product_name = s_product_name;
    configuration->version = s_version;
    configuration->identifier = s_identifier;
    configuration->freeze_prototype = false;
    configuration->native_service_sections.emplace("updater", updater_section());
    configuration->windows.push_back(main_window_description());
    return configuration;
}

ProductInfo build_product_info() {
    auto version = SemanticVersion::parse(s_version);
    if (!version)
        fatal_stop(std::string("invalid compiled-in version: ") + s_version, std::source_location::current());
    // The values are matched by position, so their order must follow ProductInfo.
    return {s_product_name, *version, "Tourvane", "Tourvane - Tour Management", "tourvane"};
}

// Accepts plain decimal digits only. A zero may stand alone but not lead, so "0" passes and "01"
// does not; from_chars takes no sign here and reports overflow, and the comparison of end refuses
// trailing text as in "2x".
bool parse_number(std::string_view text, std::uint64_t& value) {
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

bool is_identifier_list(std::string_view text) {
    if (text.empty())
        return false;
    std::size_t start = 0;
    // The equality matters for a trailing dot: in "a." the start moves to 2, the text's size, and
    // the empty part found there refuses the list.
    while (start <= text.size()) {
        auto end = text.find('.', start);
        auto part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty())
            return false;
        for (char c : part) {
            // The cast is needed because isalnum is undefined for negative char values.
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
                return false;
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}

} // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string const& text) {
    std::string_view rest = text;
    SemanticVersion version;
    // The build part is cut off first because it may itself contain a dash: in "1.0.0+a-b" the
    // dash would otherwise be taken as the start of a pre-release.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        if (!is_identifier_list(version.build))
            return std::nullopt;
        rest = rest.substr(0, plus);
    }
    // Only the first dash separates, so later ones stay in the pre-release text.
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(rest.substr(dash + 1));
        if (!is_identifier_list(version.pre_release))
            return std::nullopt;
        rest = rest.substr(0, dash);
    }
    auto first_dot = rest.find('.');
    auto second_dot =
        first_dot == std::string_view::npos ? std::string_view::npos : rest.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos)
        return std::nullopt;
    if (!parse_number(rest.substr(0, first_dot), version.major) ||
        !parse_number(rest.substr(first_dot + 1, second_dot - first_dot - 1), version.minor) ||
        !parse_number(rest.substr(second_dot + 1), version.patch))
        return std::nullopt;
    return version;
}

std::string SemanticVersion::to_string() const {
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty())
        text += "-" + pre_release;
    if (!build.empty())
        text += "+" + build;
    return text;
}

nlohmann::json Configuration::section_for(std::string const& service_name) const {
    auto found = native_service_sections.find(service_name);
    // An unknown service gets a null value, so callers can tell a missing section from an empty
    // object.
    return found == native_service_sections.end() ? nlohmann::json() : found->second;
}

ApplicationContext build_application_context(EmbeddedFrontEnd front_end) {
    // The application icon and the service scripts are left unset, so both optionals stay empty.
    ApplicationContext context;
    context.configuration = build_configuration();
    context.front_end_files = std::make_unique<FrontEndFiles>(front_end);
    context.product_info = build_product_info();
    context.window_icon = default_window_icon();
    context.capability_tables = std::make_unique<CapabilityTables>();
    return context;
}

} // namespace tourvane
