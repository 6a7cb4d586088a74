/*
 * Pins down which event names are accepted, how targets are read from and written to JSON, and
 * which listeners an emission reaches. The last two use tables of cases, and failures print the
 * JSON concerned, so a broken row can be found from the output.
 */
#include "events/EventTarget.h"

#include <gtest/gtest.h>

namespace tourvane {

namespace {

// Lets the tables leave out the label for Any and App, which then compare equal to parsed targets
// with an empty label.
EventTarget target(EventTarget::Kind kind, std::string label = {}) {
    return EventTarget::labelled(kind, std::move(label));
}

using Kind = EventTarget::Kind;

} // namespace

TEST(EventNames, LettersDigitsAndFourSignsPassEverythingElseFails) {
    // The accepted names cover the empty name, Cyrillic and Japanese letters, and a digit outside
    // ASCII, so an ASCII-only check would fail here.
    for (std::string name :
         {"", "tourvane://drag-drop", "a-b/c:d_e", "Ereignis1", "событие", "イベント", "٣"})
        EXPECT_TRUE(is_valid_event_name(name)) << name;
    // The last name is not valid UTF-8 and fails before any character is classified. The quote and
    // the backslash matter most, since names end up inside single-quoted script strings.
    for (std::string name : {"with space", "quote'", "back\\slash", "dot.", "a\nb", "semi;", "\xff\xfe"})
        EXPECT_FALSE(is_valid_event_name(name)) << name;
}

TEST(EventTargets, ReadAndWriteTheirJsonForm) {
    // The written text is kept apart from the input because the two may differ: key order is
    // normalised and an unused label is dropped.
    struct Case {
        char const* json;
        EventTarget expected;
        char const* written;
    };
    // The App row shows both effects of an unused label: it is absent from the parsed target and
    // from the text. The Window row gives its label first and gets it back second.
    Case const cases[] = {
        {R"({"kind":"Any"})", target(Kind::Any), R"({"kind":"Any"})"},
        {R"({"kind":"App","label":"ignored"})", target(Kind::App), R"({"kind":"App"})"},
        {R"({"label":"main","kind":"Window"})", target(Kind::Window, "main"),
         R"({"kind":"Window","label":"main"})"},
        {R"({"kind":"AnyLabel","label":"a\"b"})", target(Kind::AnyLabel, "a\"b"),
         R"({"kind":"AnyLabel","label":"a\"b"})"},
        {R"({"kind":"Webview","label":"v"})", target(Kind::Webview, "v"),
         R"({"kind":"Webview","label":"v"})"},
        {R"({"kind":"WebviewWindow","label":"w"})", target(Kind::WebviewWindow, "w"),
         R"({"kind":"WebviewWindow","label":"w"})"},
    };
    for (auto const& entry : cases) {
        auto parsed = EventTarget::from_json(nlohmann::json::parse(entry.json));
        // Stops the test on a parse error, as value() below needs a parsed target.
        ASSERT_FALSE(parsed.is_error()) << entry.json;
        EXPECT_EQ(parsed.value(), entry.expected) << entry.json;
        EXPECT_EQ(parsed.value().to_json_text(), entry.written);
    }
    // In order: an unknown kind, a missing label, a label that is not a string, a string instead
    // of an object, a missing kind, and null.
    for (char const* bad : {R"({"kind":"Everyone"})", R"({"kind":"Window"})",
                            R"({"kind":"Window","label":3})", R"("Any")", R"({})", "null"})
        EXPECT_TRUE(EventTarget::from_json(nlohmann::json::parse(bad)).is_error()) << bad;
    // The message is compared in full, so adding a kind means changing this text as well.
    EXPECT_EQ(EventTarget::from_json(nlohmann::json::parse(R"({"kind":"Tray"})")).error().message(),
              "unknown variant `Tray`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
              "`WebviewWindow`");
}

TEST(EventTargets, EmissionsReachTheListenersTheRulesAccept) {
    struct Case {
        EventTarget emission;
        EventTarget listener;
        bool reached;
    };
    // Window and WebviewWindow with one label do not match each other under this rule, in either
    // direction; AnyLabel bridges labelled kinds but not App.
    Case const cases[] = {
        {target(Kind::Window, "main"), target(Kind::Window, "main"), true},
        {target(Kind::Window, "main"), target(Kind::AnyLabel, "main"), true},
        {target(Kind::Window, "main"), target(Kind::Any), true},
        {target(Kind::Window, "main"), target(Kind::WebviewWindow, "main"), false},
        {target(Kind::Window, "main"), target(Kind::Webview, "main"), false},
        {target(Kind::Window, "main"), target(Kind::Window, "other"), false},
        {target(Kind::AnyLabel, "main"), target(Kind::Webview, "main"), true},
        {target(Kind::AnyLabel, "main"), target(Kind::WebviewWindow, "main"), true},
        {target(Kind::AnyLabel, "main"), target(Kind::App), false},
        {target(Kind::Webview, "main"), target(Kind::Webview, "main"), true},
        {target(Kind::Webview, "main"), target(Kind::Window, "main"), false},
        {target(Kind::WebviewWindow, "main"), target(Kind::WebviewWindow, "main"), true},
        {target(Kind::WebviewWindow, "main"), target(Kind::Window, "main"), false},
        {target(Kind::App), target(Kind::App), true},
        {target(Kind::App), target(Kind::Window, "main"), false},
        {target(Kind::App), target(Kind::Any), true},
    };
    for (auto const& entry : cases)
        EXPECT_EQ(emission_reaches(entry.emission, entry.listener), entry.reached)
            << entry.emission.to_json_text() << " -> " << entry.listener.to_json_text();

    // The window rule accepts WebviewWindow "main", which the table above rejects for a Window
    // emission, and refuses AnyLabel, which the table accepts.
    EXPECT_TRUE(window_emission_reaches("main", target(Kind::WebviewWindow, "main")));
    EXPECT_TRUE(window_emission_reaches("main", target(Kind::Any)));
    EXPECT_FALSE(window_emission_reaches("main", target(Kind::AnyLabel, "main")));
    EXPECT_FALSE(window_emission_reaches("main", target(Kind::Webview, "main")));
    EXPECT_TRUE(webview_emission_reaches("v", target(Kind::Webview, "v")));
    EXPECT_FALSE(webview_emission_reaches("v", target(Kind::Window, "v")));
}

} // namespace tourvane
