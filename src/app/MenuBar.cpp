/*
 * Builds the default menu bar as plain data, derives the About panel's details from the product
 * and configuration, and turns stored labels into display text. Small helpers fill in the entries
 * and key equivalents, and build_default_menu() nests their results into one Menu. Nothing here
 * touches a toolkit or keeps state; an entry is tied to its behaviour only by its StandardAction.
 */
#include "app/MenuBar.h"

namespace tourvane {

namespace {

// The identity stays empty, so items made here are told apart by their action and not by an
// identity.
MenuEntry item(std::string label, StandardAction action, std::optional<KeyEquivalent> key = std::nullopt) {
    MenuEntry entry;
    entry.type = MenuEntry::Type::Item;
    entry.label = std::move(label);
    entry.action = action;
    entry.key_equivalent = key;
    return entry;
}

MenuEntry submenu(std::string identity, std::string label, std::vector<MenuEntry> entries) {
    MenuEntry entry;
    entry.type = MenuEntry::Type::Submenu;
    entry.identity = std::move(identity);
    entry.label = std::move(label);
    entry.entries = std::move(entries);
    return entry;
}

// The helpers fill KeyEquivalent by position: key, shift, control, alt, command. Reordering its
// fields would silently change the shortcuts, since the four modifiers are all bool.
KeyEquivalent command(char key) {
    return {key, false, false, false, true};
}
// Shift is a flag of its own, so the key stays lower case: Redo is 'z' with shift and command, not
// 'Z'.
KeyEquivalent shift_command(char key) {
    return {key, true, false, false, true};
}
KeyEquivalent alt_command(char key) {
    return {key, false, false, true, true};
}
// Sets the physical Control key as well as the primary modifier, which makes Control+Command+F on
// macOS.
KeyEquivalent control_command(char key) {
    return {key, false, true, false, true};
}

} // namespace

AboutMetadata about_metadata_for(ProductInfo const& product, Configuration const& configuration) {
    AboutMetadata metadata;
    metadata.name = product.name;
    metadata.version = product.version.to_string();
    metadata.copyright = configuration.copyright;
    // Without a publisher the authors stay unset, which differs from an empty list.
    if (configuration.publisher)
        metadata.authors = std::vector<std::string>{*configuration.publisher};
    return metadata;
}

ErrorOr<Menu> build_default_menu(ProductInfo const& product, Configuration const&,
                                 std::string const& running_name) {
    // The Window and Help submenus take their identities from the header's constants, so other
    // code can find them by the same names; changing a literal here instead would break that
    // match.
    auto window_menu = submenu(s_window_submenu_identity, "Window",
                               {item("&Minimize", StandardAction::Minimize, command('m')),
                                item("Zoom", StandardAction::Zoom), MenuEntry::separator(),
                                item("C&lose Window", StandardAction::CloseWindow, command('w'))});
    auto help_menu = submenu(s_help_submenu_identity, "Help", {});
    auto application_menu =
        submenu("__tourvane_application_menu", product.name,
                {item("About " + running_name, StandardAction::About), MenuEntry::separator(),
                 item("Services", StandardAction::Services), MenuEntry::separator(),
                 item("Hide " + running_name, StandardAction::Hide, command('h')),
                 item("Hide Others", StandardAction::HideOthers, alt_command('h')), MenuEntry::separator(),
                 item("Quit " + running_name, StandardAction::Quit, command('q'))});
    // Close Window stands in both File and Window with the same action and key, so a change to one
    // needs the same change in the other.
    auto file_menu = submenu("__tourvane_file_menu", "File",
                             {item("C&lose Window", StandardAction::CloseWindow, command('w'))});
    auto edit_menu = submenu("__tourvane_edit_menu", "Edit",
                             {item("Undo", StandardAction::Undo, command('z')),
                              item("Redo", StandardAction::Redo, shift_command('z')), MenuEntry::separator(),
                              item("Cu&t", StandardAction::Cut, command('x')),
                              item("&Copy", StandardAction::Copy, command('c')),
                              item("&Paste", StandardAction::Paste, command('v')),
                              item("Select &All", StandardAction::SelectAll, command('a'))});
    auto view_menu =
        submenu("__tourvane_view_menu", "View",
                {item("Toggle Full Screen", StandardAction::ToggleFullScreen, control_command('f'))});

    Menu menu;
    menu.identity = "__tourvane_menu_bar";
    // This list sets the order on the bar, not the order in which the submenus were built above:
    // Window and Help are built first but come last.
    menu.entries = {std::move(application_menu), std::move(file_menu),   std::move(edit_menu),
                    std::move(view_menu),        std::move(window_menu), std::move(help_menu)};
    return menu;
}

std::string menu_label_for_display(std::string const& stored) {
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '&') {
            // The bounds test must come first, as a label may end in "&". Skipping the second mark
            // keeps it from being read as the start of another pair: "R&&D" gives "R&D", and "&&&"
            // gives one "&" because the third stands alone.
            if (i + 1 < stored.size() && stored[i + 1] == '&') {
                out += '&';
                ++i;
            }
            // A lone mark is dropped and the letter after it is copied on the next pass, so "Cu&t"
            // gives "Cut".
            continue;
        }
        out += stored[i];
    }
    return out;
}

} // namespace tourvane
