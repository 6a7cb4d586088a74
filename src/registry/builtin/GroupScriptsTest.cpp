/*
 * Checks the scripts that three groups hand to pages: each must be present, wrapped in a function,
 * valid as a script, and contain the names of the commands and hooks it relies on. The contents
 * are only searched for as text, so a match does not show that the code around it works.
 */
#include "registry/builtin/EventGroup.h"
#include "registry/builtin/WebviewGroup.h"
#include "registry/builtin/WindowGroup.h"

#include "common/testing/ScriptCheck.h"

#include <gtest/gtest.h>

namespace tourvane {

using test_support::is_valid_script;

TEST(GroupScripts, AreWrappedValidScriptsThatCallTheirCommands) {
    WindowGroup window;
    WebviewGroup webview;
    EventGroup event(std::make_shared<EventHub>());
    struct Case {
        std::optional<std::string> script;
        std::vector<std::string> contains;
    };
    Case const cases[] = {
        {window.page_script(),
         {drag_region_attribute, "'plugin:window|start_dragging'", "'plugin:window|internal_toggle_maximize'",
          "stopImmediatePropagation"}},
        {webview.page_script(),
         {"window.print = function", "'plugin:webview|print'", "'plugin:webview|internal_toggle_devtools'",
          "event.code === 'KeyI'"}},
        {event.page_script(), {"unregisterListener", "unregisterCallback"}},
    };
    for (auto const& entry : cases) {
        // An ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(entry.script.has_value());
        // The function wrapper keeps the script's own variables out of the page's global scope.
        EXPECT_TRUE(entry.script->starts_with("(function () { ")) << *entry.script;
        EXPECT_TRUE(is_valid_script(*entry.script)) << *entry.script;
        for (auto const& part : entry.contains)
            EXPECT_NE(entry.script->find(part), std::string::npos) << part;
    }
}

} // namespace tourvane
