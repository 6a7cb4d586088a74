#include "common/GuardedCallbacks.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>

namespace tourvane {

// A handler that throws is logged and ends there: the program goes on, and a handler with a result
// answers the result type's zero value to the toolkit.
TEST(GuardedCallbacks, AThrowingHandlerNeverReachesTheToolkit) {
    g_autoptr(GSimpleAction) action = g_simple_action_new("throws", nullptr);
    int calls = 0;
    connect_guarded<void(GSimpleAction*, GVariant*)>(action, "activate", [&calls](GSimpleAction*, GVariant*) {
        ++calls;
        throw std::runtime_error("a handler's fault");
    });
    g_action_activate(G_ACTION(action), nullptr);
    g_action_activate(G_ACTION(action), nullptr);
    EXPECT_EQ(calls, 2);

    bool ran = false;
    add_idle_guarded("a throwing task", [&ran] {
        ran = true;
        throw 7;
    });
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_TRUE(ran);
}

// Every callback the shell hands to GLib, GTK or WebKit goes through GuardedCallbacks.h: a
// registration made directly could let an exception cross into C and end the program.
TEST(GuardedCallbacks, NoSourceRegistersACallbackAnyOtherWay) {
    std::regex const direct(
        R"(\b(g_signal_connect\w*|g_idle_add\w*|g_timeout_add\w*|g_unix_signal_add\w*|)"
        R"(g_main_context_invoke\w*|g_object_weak_ref|g_child_watch_add\w*|g_source_set_callback)\s*\()");
    // An asynchronous call given a function of its own instead of one made by guarded_async.
    std::regex const asynchronous(
        R"(\b(?!guarded_async)\w+_async\s*\([^;]*(\[[^\]]*\]\s*\(|G_CALLBACK|G_ASYNC))");
    std::vector<std::string> found;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(TOURVANE_ROOT_DIRECTORY "/src")) {
        auto path = entry.path().string();
        if (!entry.is_regular_file() || path.ends_with("GuardedCallbacks.h") || path.ends_with("Test.cpp") ||
            !(path.ends_with(".cpp") || path.ends_with(".h")))
            continue;
        std::ifstream input(path);
        std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        // Comments may name the functions.
        text = std::regex_replace(text, std::regex(R"(//[^\n]*)"), "");
        for (auto const* pattern : {&direct, &asynchronous})
            for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
                found.push_back(path.substr(path.find("/src/") + 1) + ": " + it->str().substr(0, 60));
    }
    EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
}

} // namespace tourvane
