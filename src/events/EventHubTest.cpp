/*
 * Checks the listener registry, the hub, the event payload texts and the generated page scripts.
 * The hub tests replace a page's run_script with a recorder, so they compare script text without a
 * browser. The last test runs the script builders' output in Node through a temporary file and
 * compares what is printed, so it needs a node command on the path.
 */
#include "events/EventHub.h"
#include "events/EventScripts.h"
#include "events/ShellEvents.h"
#include "ipc/IpcNames.h"
#include "scripts/PageScripts.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tourvane {

namespace {

using Kind = EventTarget::Kind;

// Stands in for a web view by collecting the scripts it is asked to run, in order. The page it
// hands out captures this object's address, so the object must stay in place as long as the hub
// may emit to it.
struct RecordingPage {
    std::vector<std::string> scripts;
    EventPage page(std::string label) {
        return {label, label, true, [this](std::string script) { scripts.push_back(std::move(script)); }};
    }
};

// Runs a script with Node and answers what it printed.
std::string run_with_node(std::string const& source) {
    // mkstemps replaces the six X characters and needs the length of the suffix after them, here 3
    // for ".js".
    char path[] = "/tmp/tourvane-events-XXXXXX.js";
    int descriptor = mkstemps(path, 3);
    if (descriptor < 0)
        return "cannot create a file";
    // Only the unique name is needed from here on: the stream below reopens the file by path.
    close(descriptor);
    std::ofstream(path) << source;
    std::string output;
    // Standard error is merged into the output, so a script that throws shows its message in the
    // failed comparison.
    if (FILE* pipe = popen((std::string("node ") + path + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer{};
        // fread returns 0 at the end of the output, which ends the loop; a short read is appended
        // with its real length.
        while (auto read = fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), read);
        pclose(pipe);
    }
    std::remove(path);
    return output;
}

} // namespace

TEST(ListenerRegistry, IdsCountFromZeroAcrossPagesAndNames) {
    ListenerRegistry registry;
    EXPECT_EQ(registry.next_listener_id(), 0u);
    EXPECT_EQ(registry.next_listener_id(), 1u);
    EXPECT_EQ(registry.next_listener_id(), 2u);
}

TEST(ListenerRegistry, UnlistenRemovesTheIdEverywhereAndTwiceIsHarmless) {
    ListenerRegistry registry;
    EXPECT_FALSE(registry.add("main", "saved", EventTarget::any(), 4).is_error());
    EXPECT_FALSE(registry.add("other", "saved", EventTarget::any(), 4).is_error());
    EXPECT_FALSE(registry.add("main", "saved", EventTarget::any(), 5).is_error());
    auto all = [](EventTarget const&) { return true; };
    // Id 4 is held by both pages, and one call removes it from each, leaving just id 5 in "main".
    registry.remove("saved", 4);
    EXPECT_EQ(registry.matching_ids("main", "saved", all), std::vector<std::uint32_t>{5});
    // The other page's set emptied: its name entry is gone, so it is not served at all.
    EXPECT_EQ(registry.matching_ids("other", "saved", all), std::nullopt);
    // Neither a repeated removal nor an unknown name and id may disturb the remaining listener.
    registry.remove("saved", 4);
    registry.remove("never", 99);
    EXPECT_EQ(registry.matching_ids("main", "saved", all), std::vector<std::uint32_t>{5});
}

TEST(ListenerRegistry, APageHoldsABoundedNumberOfListenersAndUnlistenMakesRoom) {
    ListenerRegistry registry;
    auto const most = ListenerRegistry::max_listeners_per_page;
    // Ids 0 to most - 1 fill the page exactly, so the next add is the first one refused.
    for (std::uint32_t id = 0; id < most; ++id)
        ASSERT_FALSE(registry.add("main", "saved", EventTarget::any(), id).is_error());
    bool ran = false;
    // The limit counts listeners over all names of a page, so a new name does not help. The
    // callback must stay unrun on refusal, as nothing is registered.
    auto refused = registry.add("main", "other", EventTarget::any(), most, [&] { ran = true; });
    ASSERT_TRUE(refused.is_error());
    EXPECT_NE(refused.error().message().find("at most " + std::to_string(most)), std::string::npos);
    EXPECT_FALSE(ran);
    // Another web view has room of its own; an unlisten makes room again.
    EXPECT_FALSE(registry.add("second", "saved", EventTarget::any(), most).is_error());
    // Id 3 is held by "main" alone, so its count drops to most - 1 and one more add fits, this
    // time running the callback.
    registry.remove("saved", 3);
    EXPECT_FALSE(registry.add("main", "other", EventTarget::any(), most + 1, [&] { ran = true; }).is_error());
    EXPECT_TRUE(ran);
}

TEST(ListenerRegistry, OnlyWindowListenersOfTheLabelHoldACloseBack) {
    ListenerRegistry registry;
    auto name = shell_event_name(ShellEvent::CloseRequested);
    // Neither of these two counts: Any is not a window target, and the Window target carries
    // another label.
    EXPECT_FALSE(registry.add("main", name, EventTarget::any(), 0).is_error());
    EXPECT_FALSE(registry.add("main", name, EventTarget::labelled(Kind::Window, "other"), 1).is_error());
    EXPECT_FALSE(registry.has_window_listener("main", name));
    // A WebviewWindow target with the right label counts just as a Window one does.
    EXPECT_FALSE(
        registry.add("main", name, EventTarget::labelled(Kind::WebviewWindow, "main"), 2).is_error());
    EXPECT_TRUE(registry.has_window_listener("main", name));
}

TEST(EventHub, EachListeningPageGetsOneDeliveryScriptWithItsMatchingIds) {
    EventHub hub;
    RecordingPage main_page;
    RecordingPage quiet_page;
    hub.add_page(main_page.page("main"));
    hub.add_page(quiet_page.page("quiet"));
    // Both listeners sit in the page "main" but aim at different targets: id 0 at the window
    // "main", id 3 at the web view "other".
    EXPECT_FALSE(
        hub.listeners().add("main", "saved", EventTarget::labelled(Kind::Window, "main"), 0).is_error());
    EXPECT_FALSE(
        hub.listeners().add("main", "saved", EventTarget::labelled(Kind::Webview, "other"), 3).is_error());

    // The Window emission matches id 0 and not id 3, so the list is {0}. The page "quiet" has no
    // listener of the name and gets no script.
    hub.emit_to(EventTarget::labelled(Kind::Window, "main"), "saved", R"({"id":1})");
    ASSERT_EQ(main_page.scripts.size(), 1u);
    EXPECT_EQ(main_page.scripts[0], delivery_script("saved", R"({"id":1})", {0}));
    EXPECT_TRUE(quiet_page.scripts.empty());

    // A page whose listeners of the name all miss still gets the script, with "[]".
    hub.emit_to(EventTarget::labelled(Kind::Window, "nobody"), "saved", "null");
    ASSERT_EQ(main_page.scripts.size(), 2u);
    EXPECT_NE(main_page.scripts[1].find(", [])"), std::string::npos) << main_page.scripts[1];

    // This is the third script, at index 2, and it carries both ids because emitting to all
    // accepts each target.
    hub.emit_to_all("saved", "null");
    EXPECT_EQ(main_page.scripts[2], delivery_script("saved", "null", {0, 3}));
    // Names outside the rule never reach a script.
    hub.emit_to_all("x']; alert(1); ['", "null");
    // The count is still three: emit returned before it looked at any page.
    EXPECT_EQ(main_page.scripts.size(), 3u);
}

TEST(EventHub, DragStepsOfAWindowsContentGoToTheWindowsLabel) {
    EventHub hub;
    RecordingPage page;
    hub.add_page(page.page("main"));
    // Id 7 listens to Any and id 8 to the web view "main". The recorded page is marked as its
    // window's content, so the drag goes out as AnyLabel "main" and reaches both.
    EXPECT_FALSE(hub.listeners()
                     .add("main", shell_event_name(ShellEvent::DragDrop), EventTarget::any(), 7)
                     .is_error());
    EXPECT_FALSE(hub.listeners()
                     .add("main", shell_event_name(ShellEvent::DragDrop),
                          EventTarget::labelled(Kind::Webview, "main"), 8)
                     .is_error());
    hub.emit_drag("main", shell_event_name(ShellEvent::DragDrop),
                  drag_payload(std::vector<std::string>{"/tmp/a.pdf"}, 1.9, -2.5));
    ASSERT_EQ(page.scripts.size(), 1u);
    // Coordinates lose their fraction toward zero, so 1.9 becomes 1.0 and -2.5 becomes -2.0, not
    // -3.0. They are still written with a decimal point.
    EXPECT_NE(page.scripts[0].find(R"({"paths":["/tmp/a.pdf"],"position":{"x":1.0,"y":-2.0}})"),
              std::string::npos)
        << page.scripts[0];
    EXPECT_NE(page.scripts[0].find("[7,8]"), std::string::npos);
}

// Compares whole texts rather than parsed JSON, so a change of key order or number format fails
// too. Sizes and moves are written as integers, scale factors and drag positions with a decimal
// point.
TEST(ShellEvents, PayloadTextsKeepTheirKeyOrder) {
    EXPECT_EQ(shell_event_name(ShellEvent::Resized), std::string(ipc_names::app_scheme) + "://resize");
    EXPECT_EQ(resize_payload(2560, 1800), R"({"width":2560,"height":1800})");
    EXPECT_EQ(move_payload(-10, 20), R"({"x":-10,"y":20})");
    EXPECT_EQ(scale_change_payload(2, 100, 50), R"({"scaleFactor":2.0,"size":{"width":100,"height":50}})");
    EXPECT_EQ(theme_payload(true), R"("dark")");
    // Without paths the key is left out altogether, not written as null or an empty list.
    EXPECT_EQ(drag_payload(std::nullopt, 3.7, 4.2), R"({"position":{"x":3.0,"y":4.0}})");
    // NaN becomes 0, and values too large either way stop at the ends of the signed 32-bit range.
    EXPECT_EQ(drag_coordinate(std::nan("")), 0);
    EXPECT_EQ(drag_coordinate(1e12), 2147483647.0);
    EXPECT_EQ(drag_coordinate(-1e12), -2147483648.0);
}

// The page side in a real JavaScript engine: registration, delivery and unregistering.
TEST(EventScripts, ThePageCallsEachRegisteredListenerWithItsOwnId) {
    // Node has no window, so the global object takes its place. The stubbed runCallback stores a
    // JSON copy because the delivery function reuses one event object and overwrites its id;
    // without the copy, both recorded calls would show id 3.
    std::string internals = ipc_names::internals_object;
    std::string source =
        "globalThis.window = globalThis;\n"
        "const calls = [];\n"
        "Object.defineProperty(window, '" +
        internals +
        "', { value: {\n"
        "  runCallback: (id, data) => calls.push(['run', id, JSON.parse(JSON.stringify(data))]),\n"
        "  unregisterCallback: (id) => calls.push(['unregister', id]) } });\n" +
        event_part_script() + "\n" + wrapped_service_script(event_group_script()) + "\n" +
        registration_script("tourvane://drag-drop", EventTarget::any(), 0, 111) + ";\n" +
        registration_script("tourvane://drag-drop", EventTarget::labelled(Kind::Window, "main"), 3, 333) +
        ";\n" + delivery_script("tourvane://drag-drop", R"({"paths":["/a"]})", {0, 3, 9}) + ";\n" +
        delivery_script("never-registered", "null", {0}) + ";\n" + "window." +
        event_names::event_internals_object + ".unregisterListener('tourvane://drag-drop', 3);\n" +
        "window." + event_names::event_internals_object + ".unregisterListener('unknown', 3);\n" +
        "const table = window['" + event_names::listeners_object + "'];\n" +
        "calls.push(['kept', Object.getOwnPropertyNames(table['tourvane://drag-drop']), "
        "Object.getOwnPropertyNames(table).length]);\n" +
        "try { window['" + event_names::listeners_function + "'] = null; } catch (e) {}\n" +
        "calls.push(['fixed', typeof window['" + event_names::listeners_function + "']]);\n" +
        "console.log(JSON.stringify(calls));\n";
    // Id 9 and the name "never-registered" have no listener, so they add no call. Unregistering id
    // 3 releases callback 333 but leaves the table entry, hence "kept" lists 0 and 3 under a
    // single event name. The last entry shows that assigning null did not replace the delivery
    // function.
    EXPECT_EQ(run_with_node(source),
              R"([["run",111,{"event":"tourvane://drag-drop","payload":{"paths":["/a"]},"id":0}],)"
              R"(["run",333,{"event":"tourvane://drag-drop","payload":{"paths":["/a"]},"id":3}],)"
              R"(["unregister",333],["kept",["0","3"],1],["fixed","function"]])"
              "\n");
}

} // namespace tourvane
