// The function registry, the HTTP host's refusals and the provider client.
#include <gtest/gtest.h>

#include "../fakes/LoopbackServer.h"
#include "functions/FunctionsApi.h"
#include "functions/Providers.h"
#include "functions/Registry.h"
#include "identity/ApiKeys.h"

using namespace tv::functions;
using nlohmann::json;

namespace {
const auto kAnon = tv::identity::Identity::of("anon", json{{"role", "anon"}}, "");
}

// A plain JSON result becomes status 200, a FunctionFailure keeps its own status, and an exception
// is caught and becomes 500, so invoke always has an answer for these handlers.
TEST(FunctionsRegistry, RunsHandlersAndTurnsFailuresIntoAnswers) {
    Registry registry;
    EXPECT_TRUE(registry.add("echo", [](const FunctionCall& call) -> FunctionOutcome {
        return json{{"got", call.body}};
    }));
    // A name can be registered once. The second add returns false and leaves the first handler in
    // place, which the echo row below confirms.
    EXPECT_FALSE(registry.add("echo", [](const FunctionCall&) -> FunctionOutcome { return json(nullptr); }));
    registry.add("refuses", [](const FunctionCall&) -> FunctionOutcome {
        return FunctionFailure{403, "No", json{{"why", 1}}};
    });
    registry.add("throws", [](const FunctionCall&) -> FunctionOutcome { throw std::runtime_error("boom"); });

    struct Case {
        const char* name;
        int status;
        json body;
    };
    // The text of the exception, "boom", does not appear in the answer, which only says which
    // function failed.
    const Case cases[] = {
        {"echo", 200, {{"got", {{"a", 1}}}}},
        {"refuses", 403, {{"error", "No"}, {"details", {{"why", 1}}}}},
        {"throws", 500, {{"error", "The function throws failed"}}},
        {"missing", 404, {{"error", "Function not found: missing"}, {"code", "NOT_FOUND"}}},
    };
    for (const auto& c : cases) {
        auto [status, body] = registry.invoke(c.name, json{{"a", 1}}, kAnon);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(body, c.body) << c.name;
    }
}

TEST(FunctionsHost, RefusesBadRequestsBeforeAnyHandlerRuns) {
    tv::config::Settings settings;
    // The host checks keys against this secret, so the key minted below must be signed with the
    // same one.
    settings.jwtSecret = std::string(40, 'k');
    Registry registry;
    int calls = 0;
    registry.add("count", [&](const FunctionCall&) -> FunctionOutcome {
        ++calls;
        return json::object();
    });
    tv::db::Pool unused("", 1); // anonymous callers never reach the database
    FunctionsApi api(settings, registry, unused);
    const auto key = tv::identity::mintKey("anon", settings.jwtSecret);

    struct Case {
        std::string method, subPath, apikey, body;
        int status;
    };
    // An empty body is accepted, but a body that is not JSON gets 400. A missing key and an
    // unreadable one both get 401. A path that is not a single registered name gets 404, with a
    // valid key too.
    const Case cases[] = {
        {"POST", "/count", key, "", 200},          {"POST", "/count", key, "{\"x\":[1]}", 200},
        {"POST", "/count", key, "{not json", 400}, {"GET", "/count", key, "", 405},
        {"POST", "/count", "", "", 401},           {"POST", "/count", "not-a-jwt", "", 401},
        {"POST", "/count/../other", key, "", 404}, {"POST", "/", key, "", 404},
        {"POST", "/nothing-here", key, "", 404},
    };
    for (const auto& c : cases) {
        tv::http::Request request;
        request.method = c.method;
        request.body = c.body;
        // Leaves the header out altogether when the row has no key.
        if (!c.apikey.empty())
            request.headers["apikey"] = c.apikey;
        auto response = api.handle(request, c.subPath);
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.subPath << " " << c.body;
        // Each refusal must carry a JSON body with an error field; the handler's own empty object
        // has none and is not checked for it.
        if (c.status != 200) {
            EXPECT_TRUE(json::parse(response.body).contains("error")) << c.subPath;
        }
    }
    // Only the two rows with status 200 may reach the handler. A refusal sent after the handler
    // had run would raise this count even though its status was right.
    EXPECT_EQ(calls, 2);
}

TEST(FunctionsProviders, NamesTheMissingSettingAndCallsAConfiguredOne) {
    auto none = ProviderSettings::fromEnvironment({});
    auto missing = none.require(ProviderKind::Model);
    ASSERT_TRUE(std::holds_alternative<ProviderMissing>(missing));
    EXPECT_EQ(std::get<ProviderMissing>(missing).message,
              "The assistant's model provider is not configured (set TOURVANE_MODEL_PROVIDER_URL)");

    // Declared before the server, whose thread writes to them: the server is destroyed first and
    // joins its thread, so the strings outlive their last use. They are read only after postJson
    // has the reply, which is sent once both are filled.
    std::string seenHead, seenBody;
    tv::tests::LoopbackServer fake([&](tv::tests::LoopbackServer::Connection& c) {
        seenHead = c.readHttpRequest(&seenBody);
        // Content-Length must equal the size of {"ok":true}, which is 11 bytes.
        c.write("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 11\r\nConnection: "
                "close\r\n\r\n{\"ok\":true}");
    });
    // The configured address ends in a slash and the path passed to postJson starts with one; the
    // request line checked below shows that they are joined with a single slash.
    auto configured = ProviderSettings::fromEnvironment(
        {{"TOURVANE_MODEL_PROVIDER_URL", "http://127.0.0.1:" + std::to_string(fake.port()) + "/"},
         {"TOURVANE_MODEL_PROVIDER_KEY", "provider-key"}});
    auto endpoint = std::get<ProviderEndpoint>(configured.require(ProviderKind::Model));
    auto reply = postJson(endpoint, "/v1/answer", {{"prompt", "hi"}}, 5000);
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.body, (json{{"ok", true}}));
    EXPECT_NE(seenHead.find("POST /v1/answer HTTP/1.1"), std::string::npos);
    EXPECT_NE(seenHead.find("Authorization: Bearer provider-key"), std::string::npos);
    EXPECT_EQ(json::parse(seenBody), (json{{"prompt", "hi"}}));

    // A provider that is down answers status 0 with the transport's reason.
    auto down = postJson({"http://127.0.0.1:1", ""}, "/x", json::object(), 2000);
    // HTTP has no status 0, so a caller can tell a provider that never answered from one that
    // answered with an error.
    EXPECT_EQ(down.status, 0);
    EXPECT_FALSE(down.error.empty());
}
