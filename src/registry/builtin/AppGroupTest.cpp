/*
 * Sends test calls straight to the two groups and checks what they answer or decline. A declined
 * command shows as false from handle_command; an accepted one is read back as JSON text, which is
 * why the expected strings keep their quotes.
 */
#include "registry/builtin/AppGroup.h"
#include "registry/builtin/MenuGroup.h"

#include "ipc/InvokeTesting.h"

#include <gtest/gtest.h>

namespace tourvane {

TEST(AppGroup, AnswersTheApplicationsFactsAndDeclinesWhatThisDesktopLacks) {
    AppGroup group({"Tourvane", "1.2.0", "com.tourvane.desktop"});
    struct Case {
        char const* command;
        char const* answer;
    };
    // version and shell_version expect the same 1.2.0, since both handlers resolve
    // m_facts.version.
    Case const cases[] = {
        {"name", R"("Tourvane")"},
        {"version", R"("1.2.0")"},
        {"shell_version", R"("1.2.0")"},
        {"identifier", R"("com.tourvane.desktop")"},
    };
    for (auto const& entry : cases) {
        auto call = make_test_call(entry.command, nlohmann::json::object());
        ASSERT_TRUE(group.handle_command(call.call)) << entry.command;
        EXPECT_EQ(call.wait_text(), entry.answer);
    }
    // These names are not in the group's command table, so dispatch returns false and nothing
    // waits for an answer.
    for (char const* declined : {"register_listener", "remove_listener", "app_hide", "set_dock_visibility"}) {
        auto call = make_test_call(declined, nlohmann::json::object());
        EXPECT_FALSE(group.handle_command(call.call)) << declined;
    }
}

TEST(MenuGroup, DeclinesItsCommandsAndForwardsOnlyItemsWithAChannel) {
    MenuGroup group;
    auto call = make_test_call("new", nlohmann::json::object());
    EXPECT_FALSE(group.handle_command(call.call));
    EXPECT_FALSE(group.forward_menu_event("quit"));
}

} // namespace tourvane
