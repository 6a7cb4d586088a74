/*
 * Checks that the page script built for a mouse navigation button dispatches the matching mouse
 * event, and that the history step appears on release only, behind the script's proceed test.
 */
#include "platform/WindowSignals.h"

#include "common/testing/ScriptCheck.h"

#include <gtest/gtest.h>

namespace tourvane {

using test_support::is_valid_script;

TEST(NavigationButtons, OnlyAnUncancelledReleaseStepsThroughHistory) {
    NavigationButtonEvent back_release{false, 3, 10, 20, 0, 1, true, false, false, false};
    NavigationButtonEvent forward_press{true, 4, 10, 20, 16, 1, false, false, true, false};
    auto release = navigation_button_script(back_release);
    auto press = navigation_button_script(forward_press);
    for (auto const& script : {release, press})
        EXPECT_TRUE(is_valid_script(script)) << script;
    EXPECT_NE(release.find("new MouseEvent('mouseup'"), std::string::npos);
    EXPECT_NE(release.find("if (proceed) window.history.back();"), std::string::npos);
    EXPECT_NE(release.find("ctrlKey: true"), std::string::npos);
    EXPECT_NE(press.find("new MouseEvent('mousedown'"), std::string::npos);
    // One click is a press followed by a release, so a history call here as well would step twice.
    EXPECT_EQ(press.find("window.history"), std::string::npos);
    EXPECT_NE(press.find("button: 4, buttons: 16"), std::string::npos);
}

} // namespace tourvane
