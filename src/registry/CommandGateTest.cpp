/*
 * Tests the gate against the compiled capability tables, so a change to those tables can make
 * these tests fail. The access tests share one gate and check which keys, windows and origins are
 * granted and which scope entries come back with a grant. Name splitting and glob matching are
 * tested directly, without the tables.
 */
#include "registry/CommandGate.h"

#include <gtest/gtest.h>

namespace tourvane {

namespace {

// Built on first use and then shared; resolving is const, so one test cannot change what the next
// one sees.
CommandGate const& gate() {
    static CommandGate s_gate(compiled_capability_tables());
    return s_gate;
}

// The webview label stays "main" whatever window is passed, so a test that varies the window
// varies nothing else.
bool granted(std::string_view key, std::string_view window = "main",
             OriginClass origin = OriginClass::local()) {
    return gate().resolve_command_access(key, window, "main", origin).has_value();
}

} // namespace

TEST(CommandGate, GrantsTheFrontEndsCommandsToTheMainWindow) {
    for (auto key : {"plugin:sql|load",
                     "plugin:sql|execute",
                     "plugin:sql|select",
                     "plugin:sql|close",
                     "plugin:sql|execute_batch",
                     "plugin:dialog|save",
                     "plugin:dialog|confirm",
                     "plugin:dialog|message",
                     "plugin:fs|write_file",
                     "plugin:fs|mkdir",
                     "plugin:fs|read_file",
                     "plugin:fs|open",
                     "plugin:fs|write",
                     "plugin:path|resolve_directory",
                     "plugin:path|join",
                     "plugin:opener|open_url",
                     "plugin:opener|open_path",
                     "plugin:shell|open",
                     "plugin:notification|notify",
                     "plugin:notification|is_permission_granted",
                     "plugin:notification|request_permission",
                     "plugin:updater|check",
                     "plugin:updater|download_and_install",
                     "plugin:process|restart",
                     "plugin:credentials|get",
                     "plugin:tray|new",
                     "plugin:app|version"})
        EXPECT_TRUE(granted(key)) << key;
}

// The gate looks up the whole key before it splits anything. A key without a command
// ("plugin:sql"), one without the prefix ("load") and the empty key are therefore refused like any
// unknown command, with no special handling.
TEST(CommandGate, RefusesWhatTheCapabilityDoesNotName) {
    for (auto key :
         {"plugin:process|exit", "plugin:shell|execute", "plugin:shell|spawn", "plugin:shell|kill",
          "plugin:fs|lstat", "plugin:fs|fstat", "plugin:fs|seek", "plugin:fs|size", "plugin:fs|watch",
          "plugin:window|create", "plugin:window|set_fullscreen", "plugin:webview|print",
          "plugin:app|app_hide", "plugin:sql", "plugin:nosuch|thing", "load", ""})
        EXPECT_FALSE(granted(key)) << key;
}

TEST(CommandGate, RefusesOtherWindowsAndRemotePages) {
    // A webview pattern alone would be enough for a match, and the webview here is still "main".
    // This refusal therefore also shows that no grant for the command matches on that webview
    // label.
    EXPECT_FALSE(granted("plugin:sql|select", "second"));
    // A grant for local pages rejects a remote origin before any label is compared, so the right
    // window name does not help.
    EXPECT_FALSE(granted("plugin:sql|select", "main", OriginClass::remote("https://example.com/")));
    EXPECT_FALSE(granted("plugin:credentials|get", "main", OriginClass::remote("https://example.com/")));
}

TEST(CommandGate, HandsOverTheScopes) {
    auto write = gate().resolve_command_access("plugin:fs|write_file", "main", "main", OriginClass::local());
    // ASSERT rather than EXPECT, because the lines below dereference the result; the size check
    // likewise protects the two index accesses.
    ASSERT_TRUE(write);
    ASSERT_EQ(write->scope.allow.size(), 2u);
    // The order is fixed: entries of the matching grants come first, in table order, followed by
    // the global entries of the service. The count of two covers both sources together.
    EXPECT_EQ(write->scope.allow[0].pattern, "$APPLOCALDATA");
    EXPECT_EQ(write->scope.allow[1].pattern, "$APPLOCALDATA/**");

    auto open_path =
        gate().resolve_command_access("plugin:opener|open_path", "main", "main", OriginClass::local());
    ASSERT_TRUE(open_path);
    bool has_path_scope = false, has_url_scope = false;
    // The scope pools the entries of all matching grants with the service's global ones, so paths
    // and URLs sit in one list. Searching by kind and pattern keeps the test independent of their
    // order.
    for (auto const& entry : open_path->scope.allow) {
        has_path_scope =
            has_path_scope || (entry.kind == ScopeEntry::Kind::Path && entry.pattern == "$APPLOCALDATA/**");
        has_url_scope =
            has_url_scope || (entry.kind == ScopeEntry::Kind::Url && entry.pattern == "https://*");
    }
    EXPECT_TRUE(has_path_scope);
    EXPECT_TRUE(has_url_scope);
}

// Calendar apps subscribe through "webcal:" links; nothing else joins the web, mail and phone addresses.
TEST(CommandGate, OpenerAddressScopeIsTheWebMailPhoneAndCalendarSchemes) {
    auto open_url =
        gate().resolve_command_access("plugin:opener|open_url", "main", "main", OriginClass::local());
    ASSERT_TRUE(open_url);
    // Applies the allow entries as URL globs; path entries are skipped, so a broad path pattern
    // cannot let an address through.
    auto allowed = [&](std::string_view address) {
        for (auto const& entry : open_url->scope.allow) {
            if (entry.kind == ScopeEntry::Kind::Url && glob_matches(entry.pattern, address))
                return true;
        }
        return false;
    };
    for (auto address : {"webcal://tourvane.app/calendar/abc.ics", "https://example.com/",
                         "http://example.com/", "mailto:a@example.com", "tel:+441234"})
        EXPECT_TRUE(allowed(address)) << address;
    // Some of these are near misses: "webcals:" is one letter away from "webcal:", and the data
    // address has "calendar" only further in. A pattern has to match from the first character, so
    // neither may pass.
    for (auto address : {"webcals://example.com/x.ics", "file:///etc/passwd", "javascript:alert(1)",
                         "ftp://example.com/", "calendar:x", "data:text/calendar,x"})
        EXPECT_FALSE(allowed(address)) << address;
}

TEST(CommandGate, TableHoldsTheResolvedKeys) {
    // The commands listed per service in the resolved table (148), the SQL service's batch command and
    // the credential store's three.
    EXPECT_EQ(compiled_capability_tables().allowed.size(), 152u);
    // With no deny entries, each refusal tested above comes from a missing or unfitting grant.
    EXPECT_TRUE(compiled_capability_tables().denied.empty());
}

TEST(CommandGate, SplitsCommandNames) {
    // Empty parts mean that no name at all is expected. That differs from a name with an empty
    // half: "plugin:|x" still splits, into an empty service and "x". The prefix is compared with
    // case, so "Plugin:" is not accepted.
    struct Case {
        char const* name;
        std::optional<std::pair<char const*, char const*>> parts;
    } cases[] = {
        {"plugin:sql|load", {{"sql", "load"}}},
        {"plugin:sql", {{"sql", ""}}},
        {"plugin:a|b|c", {{"a", "b"}}},
        {"plugin:|x", {{"", "x"}}},
        {"load", std::nullopt},
        {"Plugin:sql|load", std::nullopt},
    };
    for (auto const& c : cases) {
        auto split = split_command_name(c.name);
        // Must stop the test on a difference, since the checks below read the expected parts
        // whenever a split was returned.
        ASSERT_EQ(split.has_value(), c.parts.has_value()) << c.name;
        if (split) {
            EXPECT_EQ(split->service, c.parts->first);
            EXPECT_EQ(split->command, c.parts->second);
        }
    }
}

TEST(CommandGate, GlobMatching) {
    EXPECT_TRUE(glob_matches("main", "main"));
    // The whole text has to match: "main" is used up while "2" remains, and there is no star to
    // return to.
    EXPECT_FALSE(glob_matches("main", "main2"));
    EXPECT_TRUE(glob_matches("https://*", "https://example.com/a"));
    EXPECT_FALSE(glob_matches("https://*", "http://example.com"));
    // The question mark takes "a" and the star takes "-window".
    EXPECT_TRUE(glob_matches("m?in*", "main-window"));
    EXPECT_TRUE(glob_matches("*", ""));
}

} // namespace tourvane
