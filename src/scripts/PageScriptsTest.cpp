/*
 * Checks the finished scripts as text: where the invoke key appears, that placeholders are gone,
 * that each script parses, and how values are escaped.
 */
#include "scripts/PageScripts.h"

#include "ipc/IpcNames.h"

#include "common/testing/ScriptCheck.h"

#include <gtest/gtest.h>

namespace tourvane {

using test_support::is_valid_script;

namespace {

std::size_t occurrences(std::string const& text, std::string const& part) {
    std::size_t count = 0;
    // Advances by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(PageScripts, TheInvokeKeyIsOnlyInTheIpcScriptOnce) {
    // Holds no quote or backslash, so escaping leaves it unchanged and a plain search can find it.
    std::string key = "Abc.-:+=^!/*?&<>()[]";
    auto ipc_script = build_ipc_script(key);
    EXPECT_EQ(occurrences(ipc_script, key), 1u);
    EXPECT_EQ(occurrences(ipc_script, "__TEMPLATE_"), 0u);
    auto scripts = build_page_scripts({"main", "main"}, ipc_script, {wrapped_service_script("void 0;")});
    // Five scripts of the shell and the one service script passed in.
    ASSERT_EQ(scripts.size(), 6u);
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i] != ipc_script) {
            EXPECT_EQ(scripts[i].find(key), std::string::npos) << i;
        }
        EXPECT_EQ(occurrences(scripts[i], "__INTERNALS__"), 0u) << i;
        EXPECT_TRUE(is_valid_script(scripts[i])) << scripts[i];
    }
    EXPECT_NE(scripts[1].find(ipc_names::internals_object), std::string::npos);
    EXPECT_NE(scripts[1].find(ipc_names::in_shell_flag), std::string::npos);
    EXPECT_NE(scripts[3].find(R"("main")"), std::string::npos);
}

TEST(PageScripts, ValuesEnterAsJsonParseOfAnEscapedLiteral) {
    EXPECT_EQ(script_value(R"("linux")"), R"(JSON.parse('"linux"'))");
    // The two backslashes of the JSON text become four, and the apostrophe gains one.
    EXPECT_EQ(script_value(R"("it's \\ here")"), R"(JSON.parse('"it\'s \\\\ here"'))");
}

} // namespace tourvane
