/*
 * Checks the default menu by flattening it to text: every entry becomes its display label plus a
 * bracketed key, so a whole submenu compares with a list of strings at once. The builder gets the
 * product and the running name separately, and the second test empties the running name to show
 * which labels depend on it. The remaining tests check label display and the about panel's data
 * directly, without building a menu.
 */
#include "app/MenuBar.h"

#include <gtest/gtest.h>

namespace tourvane {
namespace {

ProductInfo product() {
    return {"Tourvane", {1, 2, 0, "", ""}, "Tourvane", "Tourvane - Tour Management", "tourvane"};
}

// Modifiers are written in a fixed order (Ctrl, Alt, Shift, Cmd), so expected texts must use it
// too. A label stored as "C&lose Window" with key w and command set gives "Close Window [Cmd+W]".
std::string describe(MenuEntry const& entry) {
    if (entry.type == MenuEntry::Type::Separator)
        return "---";
    std::string text = menu_label_for_display(entry.label);
    if (entry.key_equivalent) {
        auto const& key = *entry.key_equivalent;
        text += " [";
        text += key.control ? "Ctrl+" : "";
        text += key.alt ? "Alt+" : "";
        text += key.shift ? "Shift+" : "";
        text += key.command ? "Cmd+" : "";
        // Upper-casing makes the expected text independent of the case the key is stored in;
        // toupper returns an int, hence the cast back to a character.
        text += static_cast<char>(std::toupper(key.key));
        text += "]";
    }
    return text;
}

TEST(DefaultMenu, HasTheStandardSubmenusItemsAndKeys) {
    auto menu = build_default_menu(product(), {}, "Tourvane");
    ASSERT_FALSE(menu.is_error());
    std::vector<std::string> submenus;
    std::vector<std::vector<std::string>> items;
    for (auto const& submenu : menu.value().entries) {
        ASSERT_EQ(submenu.type, MenuEntry::Type::Submenu);
        submenus.push_back(submenu.label);
        // Added even when the submenu has no entries, so that items[i] belongs to submenus[i];
        // Help relies on this.
        items.emplace_back();
        for (auto const& entry : submenu.entries)
            items.back().push_back(describe(entry));
    }
    EXPECT_EQ(submenus, (std::vector<std::string>{"Tourvane", "File", "Edit", "View", "Window", "Help"}));
    EXPECT_EQ(items[0],
              (std::vector<std::string>{"About Tourvane", "---", "Services", "---", "Hide Tourvane [Cmd+H]",
                                        "Hide Others [Alt+Cmd+H]", "---", "Quit Tourvane [Cmd+Q]"}));
    EXPECT_EQ(items[1], (std::vector<std::string>{"Close Window [Cmd+W]"}));
    EXPECT_EQ(items[2], (std::vector<std::string>{"Undo [Cmd+Z]", "Redo [Shift+Cmd+Z]", "---", "Cut [Cmd+X]",
                                                  "Copy [Cmd+C]", "Paste [Cmd+V]", "Select All [Cmd+A]"}));
    EXPECT_EQ(items[3], (std::vector<std::string>{"Toggle Full Screen [Ctrl+Cmd+F]"}));
    EXPECT_EQ(items[4],
              (std::vector<std::string>{"Minimize [Cmd+M]", "Zoom", "---", "Close Window [Cmd+W]"}));
    EXPECT_TRUE(items[5].empty());
    EXPECT_EQ(menu.value().entries[4].identity, s_window_submenu_identity);
    EXPECT_EQ(menu.value().entries[5].identity, s_help_submenu_identity);
}

TEST(DefaultMenu, WithoutARunningNameTheItemsEndAfterTheSpace) {
    auto menu = build_default_menu(product(), {}, "");
    ASSERT_FALSE(menu.is_error());
    // Labels are compared as stored here, not through describe(), and the indices 0, 4 and 7 count
    // the separators. The submenu's own label stays "Tourvane" although the running name is empty.
    auto const& application_menu = menu.value().entries[0];
    EXPECT_EQ(application_menu.label, "Tourvane");
    EXPECT_EQ(application_menu.entries[0].label, "About ");
    EXPECT_EQ(application_menu.entries[4].label, "Hide ");
    EXPECT_EQ(application_menu.entries[7].label, "Quit ");
}

TEST(DefaultMenu, LabelsDropTheirMnemonicMarksForDisplay) {
    struct Case {
        char const* stored;
        char const* shown;
    };
    // A doubled mark stands for one literal "&", while a single one vanishes even with nothing
    // after it. The stored text is printed on failure to tell the cases apart.
    for (auto [stored, shown] : {Case{"C&lose Window", "Close Window"}, Case{"Select &All", "Select All"},
                                 Case{"Rock && Roll", "Rock & Roll"}, Case{"&", ""}, Case{"Plain", "Plain"}})
        EXPECT_EQ(menu_label_for_display(stored), shown) << stored;
}

TEST(AboutPanel, ShowsNameAndVersionAndNoCopyright) {
    auto metadata = about_metadata_for(product(), {});
    EXPECT_EQ(metadata.name, "Tourvane");
    EXPECT_EQ(metadata.version, "1.2.0");
    EXPECT_FALSE(metadata.copyright);
    EXPECT_FALSE(metadata.authors);
}

} // namespace
} // namespace tourvane
