/*
 * Pins the content of the built context to literal values, so a new version, title or window size
 * has to be changed here as well as in the builder. Each context test builds its own context from
 * the compiled-in front end and inspects the parts it owns. Update settings are compared with the
 * deployment constants instead, since those depend on the build. The last test covers the version
 * parser directly, with accepted and refused texts.
 */
#include "ApplicationContext.h"
#include "DeploymentSettings.h"

#include <gtest/gtest.h>

namespace tourvane {
namespace {

TEST(ApplicationContext, HoldsTheProductIdentityAndVersion) {
    auto context = build_application_context(compiled_in_front_end());
    // A reference into the context, which owns the configuration and must outlive it.
    auto const& configuration = *context.configuration;
    EXPECT_EQ(configuration.product_name, "Tourvane");
    EXPECT_EQ(configuration.version, "1.2.0");
    EXPECT_EQ(configuration.identifier, "com.tourvane.desktop");
    // The builder does not set these optional fields, so they must be empty.
    EXPECT_FALSE(configuration.copyright);
    EXPECT_FALSE(configuration.publisher);
    EXPECT_FALSE(configuration.freeze_prototype);
    EXPECT_FALSE(configuration.content_security_policy);

    auto const& product = context.product_info;
    EXPECT_EQ(product.name, "Tourvane");
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(product.version, (SemanticVersion{1, 2, 0, "", ""}));
    EXPECT_EQ(product.version.to_string(), "1.2.0");
    EXPECT_EQ(product.authors, "Tourvane");
    EXPECT_EQ(product.description, "Tourvane - Tour Management");
    EXPECT_EQ(product.package_name, "tourvane");

    EXPECT_FALSE(context.application_icon);
    // Asserted rather than expected, because the next lines dereference the icon.
    ASSERT_TRUE(context.window_icon);
    EXPECT_EQ(context.window_icon->width, 32u);
    EXPECT_EQ(context.window_icon->height, 32u);
    // Four bytes for each pixel: 32 * 32 * 4 = 4096.
    EXPECT_EQ(context.window_icon->pixels.size(), 4096u);
    EXPECT_FALSE(context.service_global_scripts);
    ASSERT_TRUE(context.capability_tables);
    EXPECT_FALSE(context.capability_tables->declares_application_commands());
    ASSERT_TRUE(context.front_end_files);
    // Lookups use a path with a leading slash, while the window's url names the same page without
    // one.
    EXPECT_TRUE(context.front_end_files->lookup("/index.html"));
}

TEST(ApplicationContext, DescribesTheOneMainWindow) {
    auto context = build_application_context(compiled_in_front_end());
    // Guards the index below: with an empty list windows[0] would be undefined.
    ASSERT_EQ(context.configuration->windows.size(), 1u);
    auto const& window = context.configuration->windows[0];
    EXPECT_EQ(window.label, "main");
    EXPECT_TRUE(window.create);
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.title, "Tourvane");
    EXPECT_EQ(window.width, 1280);
    EXPECT_EQ(window.height, 900);
    EXPECT_EQ(window.min_width, 800);
    EXPECT_EQ(window.min_height, 600);
    // The conditions are joined, so a single optional limit or position that is set fails the
    // line.
    EXPECT_FALSE(window.max_width || window.max_height || window.x || window.y);
    EXPECT_FALSE(window.center);
    EXPECT_FALSE(window.drag_drop_enabled);
    // Apart from drag and drop, the builder sets none of the switches checked here and below, so
    // these two loops pin the defaults of WindowDescription. A changed default shows up as a
    // failure here.
    for (bool on :
         {window.resizable, window.maximizable, window.minimizable, window.closable, window.focus,
          window.focusable, window.visible, window.decorations, window.shadow, window.allow_link_preview})
        EXPECT_TRUE(on);
    for (bool off : {window.fullscreen, window.maximized, window.transparent, window.always_on_top,
                     window.always_on_bottom, window.visible_on_all_workspaces, window.content_protected,
                     window.skip_taskbar, window.hidden_title, window.accept_first_mouse, window.incognito,
                     window.zoom_hotkeys_enabled, window.browser_extensions_enabled, window.use_https_scheme,
                     window.javascript_disabled})
        EXPECT_FALSE(off);
    EXPECT_FALSE(window.devtools || window.theme || window.user_agent || window.background_color ||
                 window.proxy_url || window.tabbing_identifier);
}

TEST(ApplicationContext, OnlyTheUpdaterHasASectionAndItComesFromTheDeploymentSettings) {
    auto context = build_application_context(compiled_in_front_end());
    auto const& configuration = *context.configuration;
    // Together with the null checks at the end, this shows that a service without settings gets no
    // section, not even an empty one.
    EXPECT_EQ(configuration.native_service_sections.size(), 1u);
    auto updater = configuration.section_for("updater");
    ASSERT_TRUE(updater.is_object());
    EXPECT_EQ(updater["pubkey"], deployment::update_public_key);
    ASSERT_TRUE(updater["endpoints"].is_array());
    // Both branches are valid builds: without an endpoint the list must exist and be empty, with
    // one it must hold exactly that entry.
    if (deployment::update_endpoint[0] == '\0')
        EXPECT_TRUE(updater["endpoints"].empty());
    else
        EXPECT_EQ(updater["endpoints"], nlohmann::json::array({deployment::update_endpoint}));
    for (auto name : {"shell", "dialog", "process", "sql", "fs", "opener", "notification", "path"})
        EXPECT_TRUE(configuration.section_for(name).is_null()) << name;
}

TEST(ApplicationContext, EveryBuildHasTheSameContent) {
    auto first = build_application_context(compiled_in_front_end());
    auto second = build_application_context(compiled_in_front_end());
    // The sections are compared by value, the pixels below by address: equal pointers mean that
    // both contexts view the same bytes.
    EXPECT_EQ(first.configuration->native_service_sections, second.configuration->native_service_sections);
    EXPECT_EQ(first.window_icon->pixels.data(), second.window_icon->pixels.data()); // borrowed, never copied
}

TEST(SemanticVersion, ParsesOnlyWellFormedVersions) {
    EXPECT_EQ(SemanticVersion::parse("1.2.0"), (SemanticVersion{1, 2, 0, "", ""}));
    // Both suffixes at once show the cut: what follows the plus is the build, what lies between
    // dash and plus the pre-release, each without its separator.
    EXPECT_EQ(SemanticVersion::parse("10.0.3-beta.1+build.7"),
              (SemanticVersion{10, 0, 3, "beta.1", "build.7"}));
    // Each text breaks one rule: too few numbers, a part that is not a number or has a leading
    // zero, an empty suffix after its separator, or an empty piece between two dots.
    for (auto bad : {"", "1", "1.2", "1.2.x", "01.2.0", "1.2.0-", "1.2.0+", "1..0", "v1.2.0", "1.2.0-a..b"})
        EXPECT_FALSE(SemanticVersion::parse(bad)) << bad;
}

} // namespace
} // namespace tourvane
