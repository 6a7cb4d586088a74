/*
 * Sends requests through a real CommandRouter whose gate uses the compiled capability tables, and
 * compares each answer as one line of text. The fixture's lookup knows two services, an echo
 * service named "sql" and the real channel group, so a test can tell a refusal by the gate from an
 * unknown service or an unknown command. The channel tests work without a router: a recording
 * run_script shows which values travel inside a script and which go through the body store. The
 * last test covers the number parser that reads ids.
 */
#include "ipc/CommandRouter.h"
#include "ipc/Channels.h"
#include "ipc/IpcNames.h"

#include <gtest/gtest.h>

namespace tourvane {

using json = nlohmann::json;

namespace {

// A stand-in service that answers every command it knows with its name and the scope size.
class EchoService final : public CommandHandler {
public:
    bool handle_command(InvokeCall const& call) override {
        if (call.command != "load" && call.command != "select")
            return false;
        // The scope size in the answer shows that the access found by the gate reached the service
        // along with the short command name.
        call.resolve(json{{"command", call.command}, {"scopeEntries", call.access.scope.allow.size()}});
        return true;
    }
};

// The router keeps a reference to the gate, so gate stays declared before router: members are
// built in declaration order and destroyed in reverse.
struct RouterFixture {
    EchoService sql;
    ChannelGroup channels;
    CommandGate gate{compiled_capability_tables()};
    CommandRouter router{"rightkey0000000000ab", gate,
                         [this](std::string const& name, std::function<void(CommandHandler*)> const& use) {
                             if (name == "sql")
                                 use(&sql);
                             else if (name == "channel")
                                 use(&channels);
                             else
                                 return false;
                             // True only says that the entry exists; whether the service knows the
                             // command is the result of handle_command. A false from the lookup
                             // becomes "plugin tray not found".
                             return true;
                         }};

    // The answer as text: "ok:<json>", "error:<json>" or "none" (never answered).
    std::string route(std::string command, std::string origin = ipc_names::app_origin,
                      std::string key = "rightkey0000000000ab", CallerLabels labels = {"main", "main"},
                      std::map<std::string, std::string> headers = {}) {
        std::string answer = "none";
        auto responder = std::make_shared<Responder>([&answer](InvokeAnswer result) {
            answer = result.kind == InvokeAnswer::Kind::Error ? "error:" + result.error.dump()
                                                              : "ok:" + result.json_text;
        });
        router.route({command, 1, 2, origin, json::object(), headers, key}, labels, responder);
        // Dropping the last reference makes a responder that was neither answered nor abandoned
        // deliver its fault error, while `answer` is still in scope. A result of "none" therefore
        // means that the request was abandoned on purpose, not merely forgotten.
        responder.reset();
        return answer;
    }
};

} // namespace

// The cases separate the stages. "execute" passes the gate and fails only when the echo service
// returns false, so its error has the short name. An origin with another host is refused even
// under the application's scheme, as is the window "second". "plugin:tray|new" is granted but has
// no entry in the lookup. "plugin:channel|fetch" gets past the gate from a foreign origin and
// fails only for want of its header.
TEST(CommandRouter, RoutesGrantedCommandsAndRefusesTheRest) {
    RouterFixture fixture;
    struct Case {
        std::string command;
        std::string origin;
        std::string window;
        std::string expected;
    } cases[] = {
        {"plugin:sql|load", ipc_names::app_origin, "main", R"(ok:{"command":"load","scopeEntries":0})"},
        {"plugin:sql|execute", ipc_names::app_origin, "main", R"(error:"Command execute not found")"},
        {"plugin:sql|load", "https://evil.example", "main",
         R"(error:"Command plugin:sql|load not allowed by ACL")"},
        {"plugin:sql|load", "tourvane://elsewhere", "main",
         R"(error:"Command plugin:sql|load not allowed by ACL")"},
        {"plugin:sql|load", ipc_names::app_origin, "second",
         R"(error:"Command plugin:sql|load not allowed by ACL")"},
        {"plugin:sql", ipc_names::app_origin, "main", R"(error:"Command plugin:sql not allowed by ACL")"},
        {"plugin:process|exit", ipc_names::app_origin, "main",
         R"(error:"Command plugin:process|exit not allowed by ACL")"},
        {"plugin:tray|new", ipc_names::app_origin, "main", R"(error:"plugin tray not found")"},
        {"load", ipc_names::app_origin, "main", R"(error:"Command load not found")"},
        {"plugin:channel|fetch", "https://evil.example", "main", R"(error:"missing channel id header")"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(fixture.route(c.command, c.origin, "rightkey0000000000ab", {c.window, "main"}), c.expected)
            << c.command << " " << c.origin;
}

// An empty key is treated like a wrong one. Two dropped requests must leave exactly two lines on
// standard error, and neither may show the expected key.
TEST(CommandRouter, DropsRequestsWithAnotherKeyWithoutAnswer) {
    RouterFixture fixture;
    testing::internal::CaptureStderr();
    EXPECT_EQ(fixture.route("plugin:sql|load", ipc_names::app_origin, "wrongkey0000000000ab"), "none");
    EXPECT_EQ(fixture.route("plugin:sql|load", ipc_names::app_origin, ""), "none");
    auto log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    EXPECT_EQ(log.find("rightkey"), std::string::npos);
    EXPECT_NE(log.find("invoke key did not match"), std::string::npos);
}

TEST(CommandRouter, ChannelFetchTakesStoredBodiesOnce) {
    RouterFixture fixture;
    auto id = ChannelBodyStore::the().put(InvokeAnswer::success_text("[1,2]"));
    std::string header = ipc_names::channel_id_header;
    // The router gets the headers as a transport would pass them, with lower-case names, because
    // InvokeCall::header looks names up by exact match.
    std::transform(header.begin(), header.end(), header.begin(), ::tolower);
    EXPECT_EQ(fixture.route(channel_fetch_command, ipc_names::app_origin, "rightkey0000000000ab",
                            {"main", "main"}, {{header, std::to_string(id)}}),
              "ok:[1,2]");
    // The first fetch took the body out of the store, so the same id now finds nothing.
    EXPECT_EQ(fixture.route(channel_fetch_command, ipc_names::app_origin, "rightkey0000000000ab",
                            {"main", "main"}, {{header, std::to_string(id)}}),
              R"(error:"data not found")");
    // An id that does not parse as a number gets the same answer as an absent header.
    EXPECT_EQ(fixture.route(channel_fetch_command, ipc_names::app_origin, "rightkey0000000000ab",
                            {"main", "main"}, {{header, "x1"}}),
              R"(error:"missing channel id header")");
}

TEST(Channels, SmallValuesByScriptLargeOnesThroughTheStore) {
    std::vector<std::string> scripts;
    InvokeCall call;
    call.run_script = [&scripts](std::string script) { scripts.push_back(std::move(script)); };
    auto channel = MUST(Channel::from_argument("__CHANNEL__:77", call));
    // Both limits are tested on each side: 8189 characters plus two quotes make 8191 bytes and
    // stay in the script, 8190 make 8192 and go through the store. For raw bytes, 1023 stay in the
    // script and 1024 do not.
    channel.send(std::string(8189, 'a')); // 8191 bytes of JSON with its quotes
    channel.send(std::string(8190, 'a'));
    channel.send_bytes(Bytes(1023, 1));
    channel.send_bytes(Bytes(1024, 1));
    channel.close();
    ASSERT_EQ(scripts.size(), 5u);
    EXPECT_NE(scripts[0].find("runCallback(77, { message: \""), std::string::npos);
    EXPECT_NE(scripts[1].find(channel_fetch_command), std::string::npos);
    EXPECT_NE(scripts[2].find("new Uint8Array(["), std::string::npos);
    EXPECT_NE(scripts[3].find(channel_fetch_command), std::string::npos);
    // The four sends used the indexes 0 to 3, so the end message carries 4.
    EXPECT_NE(scripts[4].find("{ end: true, index: 4 }"), std::string::npos);
    EXPECT_TRUE(Channel::from_argument("__CHANNEL__:x", call).is_error());
    EXPECT_TRUE(Channel::from_argument(5, call).is_error());
}

// One leading plus is allowed, and 4294967295 is the largest value. One more gives nothing instead
// of wrapping to 0, and a trailing space is refused, not trimmed.
TEST(Channels, ParsesU32) {
    EXPECT_EQ(parse_u32("0"), 0u);
    EXPECT_EQ(parse_u32("+4294967295"), 4294967295u);
    EXPECT_FALSE(parse_u32("4294967296"));
    EXPECT_FALSE(parse_u32("-1"));
    EXPECT_FALSE(parse_u32(""));
    EXPECT_FALSE(parse_u32("++1"));
    EXPECT_FALSE(parse_u32("1 "));
}

} // namespace tourvane
