// The menu model: what the menu bar holds, independent of the toolkit that shows it.
//
// A menu is a list of entries; an entry is a submenu, a separator or a standard item (a kind, a
// stored label and an optional key equivalent). Labels keep their "&" mnemonic marks; a
// toolkit strips them on display ("C&lose Window" reads "Close Window", "&&" shows one "&").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tourvane {

enum class StandardAction {
    About,
    Services,
    Hide,
    HideOthers,
    ShowAll,
    BringAllToFront,
    Quit,
    CloseWindow,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    ToggleFullScreen,
    Minimize,
    Zoom,
};

// A key and modifiers. `command` is the platform's primary shortcut modifier (Command on
// macOS, Control elsewhere); `control` is the physical Control key.
struct KeyEquivalent {
    char key{0};
    bool shift{false};
    bool control{false};
    bool alt{false};
    bool command{false};
};

struct MenuEntry {
    enum class Type {
        Submenu,
        Separator,
        Item,
    };

    Type type{Type::Item};
    std::string identity;
    std::string label;
    bool enabled{true};
    std::optional<StandardAction> action;
    std::optional<KeyEquivalent> key_equivalent;
    std::vector<MenuEntry> entries;

    static MenuEntry separator() { return {Type::Separator, {}, {}, true, {}, {}, {}}; }
};

struct Menu {
    std::string identity;
    std::vector<MenuEntry> entries;
};

struct AboutMetadata {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> copyright;
    std::optional<std::vector<std::string>> authors;
};

// "C&lose Window" -> "Close Window"; "&&" -> "&".
std::string menu_label_for_display(std::string const& stored_label);

} // namespace tourvane
