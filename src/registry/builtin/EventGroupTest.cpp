/*
 * Runs the event group against a real EventHub that has one page, main. The fixture collects
 * scripts in main_scripts instead of evaluating them, both those a listen call runs and those the
 * hub delivers to the page. The tests compare the collected text with what registration_script and
 * delivery_script build, so they show which scripts are sent, not what a page does with them.
 */
#include "registry/builtin/EventGroup.h"

#include "events/EventScripts.h"
#include "ipc/InvokeTesting.h"

#include <gtest/gtest.h>

namespace tourvane {

namespace {

using nlohmann::json;

struct EventGroupFixture {
    // Declared before group, because members are initialised in order and the group's constructor
    // takes the hub.
    std::shared_ptr<EventHub> hub = std::make_shared<EventHub>();
    EventGroup group{hub};
    std::vector<std::string> main_scripts;

    EventGroupFixture() {
        // The hub keeps a callback that holds this, so a fixture must stay where it was built: a
        // copy's hub would still write to the first one's vector.
        hub->add_page({"main", "main", true,
                       [this](std::string script) { main_scripts.push_back(std::move(script)); }});
    }

    std::string call(std::string command, json arguments) {
        auto test = make_test_call(std::move(command), std::move(arguments));
        // listen rejects a call whose run_script is empty, so the test call gets one that writes
        // to the same vector as the page.
        test.call.run_script = [this](std::string script) { main_scripts.push_back(std::move(script)); };
        EXPECT_TRUE(group.handle_command(test.call));
        // A result comes back as its JSON text, a rejection as "error: " followed by the message.
        return test.wait_text();
    }
};

} // namespace

TEST(EventGroup, ListenAnswersCountingIdsAfterRecordingTheListenerInThePage) {
    EventGroupFixture fixture;
    json any = {{"kind", "Any"}};
    EXPECT_EQ(fixture.call("listen", {{"event", "saved"}, {"target", any}, {"handler", 17}}), "0");
    // Ids count on across event names, and letters outside ASCII are valid in a name.
    EXPECT_EQ(fixture.call("listen", {{"event", "другое"}, {"target", any}, {"handler", 18}}), "1");
    EXPECT_EQ(fixture.call("listen", {{"event", ""}, {"target", any}, {"handler", 19}}), "2");
    ASSERT_EQ(fixture.main_scripts.size(), 3u);
    EXPECT_EQ(fixture.main_scripts[0], registration_script("saved", EventTarget::any(), 0, 17));

    // Cleared so that the next count covers the emission alone, not the three registrations.
    fixture.main_scripts.clear();
    EXPECT_EQ(fixture.call("emit", {{"event", "saved"}, {"payload", {{"n", 1}}}}), "null");
    ASSERT_EQ(fixture.main_scripts.size(), 1u);
    // Three listeners exist but only id 0 listens for saved, so one script goes out, naming that
    // id alone. The payload is the compact text that dump() gives.
    EXPECT_EQ(fixture.main_scripts[0], delivery_script("saved", R"({"n":1})", {0}));

    EXPECT_EQ(fixture.call("unlisten", {{"event", "saved"}, {"eventId", 0}}), "null");
    // The second removal finds nothing left and still answers null.
    EXPECT_EQ(fixture.call("unlisten", {{"event", "saved"}, {"eventId", 0}}), "null");
    fixture.main_scripts.clear();
    EXPECT_EQ(
        fixture.call("emit_to", {{"target", {{"kind", "Window"}, {"label", "main"}}}, {"event", "saved"}}),
        "null");
    // The target names an existing page, but its listener for saved is gone, so no script is sent.
    EXPECT_TRUE(fixture.main_scripts.empty());
}

TEST(EventGroup, BadArgumentsAreRefusedWithTheBridgesText) {
    EventGroupFixture fixture;
    json any = {{"kind", "Any"}};
    std::string const bad_name =
        "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
    struct Case {
        char const* command;
        json arguments;
        std::string expected;
    };
    // Each case has one thing wrong and the other required arguments right, so the message can
    // only come from that argument. 4294967296 is 2 to the power 32, one past the largest value
    // that fits, while -1 tries the lower end.
    Case const cases[] = {
        {"listen",
         {{"event", "has space"}, {"target", any}, {"handler", 1}},
         "error: invalid args `event` for command `listen`: " + bad_name},
        {"emit", {{"event", "a'b"}}, "error: invalid args `event` for command `emit`: " + bad_name},
        {"unlisten",
         {{"event", "x y"}, {"eventId", 1}},
         "error: invalid args `event` for command `unlisten`: " + bad_name},
        {"emit_to",
         {{"target", any}, {"event", "x.y"}},
         "error: invalid args `event` for command `emit_to`: " + bad_name},
        {"listen",
         {{"target", any}, {"handler", 1}},
         "error: invalid args `event` for command `listen`: command listen missing required key event"},
        {"listen",
         {{"event", "e"}, {"handler", 1}},
         "error: invalid args `target` for command `listen`: command listen missing required key target"},
        {"listen",
         {{"event", "e"}, {"target", any}},
         "error: invalid args `handler` for command `listen`: command listen missing required key handler"},
        {"listen",
         {{"event", "e"}, {"target", {{"kind", "Tray"}}}, {"handler", 1}},
         "error: invalid args `target` for command `listen`: unknown variant `Tray`, expected one of `Any`, "
         "`AnyLabel`, "
         "`App`, `Window`, `Webview`, `WebviewWindow`"},
        {"listen",
         {{"event", "e"}, {"target", any}, {"handler", -1}},
         "error: invalid args `handler` for command `listen`: expected an unsigned 32-bit integer"},
        {"unlisten",
         {{"event", "e"}, {"eventId", 4294967296}},
         "error: invalid args `eventId` for command `unlisten`: expected an unsigned 32-bit integer"},
    };
    // One fixture serves all the cases, so a side effect of any of them would still show in the
    // checks after the loop.
    for (auto const& entry : cases)
        EXPECT_EQ(fixture.call(entry.command, entry.arguments), entry.expected) << entry.arguments.dump();
    // Nothing was registered or evaluated.
    EXPECT_TRUE(fixture.main_scripts.empty());
    // Id 0 has not been given out, so no refused call got as far as registering a listener.
    EXPECT_EQ(fixture.hub->listeners().next_listener_id(), 0u);
}

TEST(EventGroup, OtherCommandsAreDeclined) {
    EventGroupFixture fixture;
    // Called directly, because the fixture's call expects the command to be handled.
    auto test = make_test_call("once", json::object());
    EXPECT_FALSE(fixture.group.handle_command(test.call));
}

} // namespace tourvane
