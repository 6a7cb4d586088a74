#include "platform/WindowSignals.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tourvane {

namespace {

bool is_valid_script(std::string const& source) {
    char path[] = "/tmp/tourvane-navigation-XXXXXX.js";
    int descriptor = mkstemps(path, 3);
    if (descriptor < 0)
        return false;
    close(descriptor);
    std::ofstream(path) << source;
    int status = std::system((std::string("node --check ") + path + " 2>&1").c_str());
    std::remove(path);
    return status == 0;
}

} // namespace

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
    EXPECT_EQ(press.find("window.history"), std::string::npos);
    EXPECT_NE(press.find("button: 4, buttons: 16"), std::string::npos);
}

} // namespace tourvane
