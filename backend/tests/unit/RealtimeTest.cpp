// Frames of the channel protocol and postgres_changes bindings.
#include <gtest/gtest.h>

#include "realtime/Bindings.h"
#include "realtime/Protocol.h"

using namespace tv::realtime;
using nlohmann::json;

TEST(RealtimeFrames, DecodesBothVersionsAndEncodesTheSameMessage) {
    // The array form is positional: join reference, reference, topic, event, payload. Encoding
    // must give back the same text.
    auto v2 = decodeText(R"(["1","2","realtime:t","phx_join",{"config":{}}])", Version::V2);
    ASSERT_TRUE(std::holds_alternative<Message>(v2));
    const auto& m = std::get<Message>(v2);
    EXPECT_EQ(m.joinRef, "1");
    EXPECT_EQ(m.ref, "2");
    EXPECT_EQ(m.topic, "realtime:t");
    EXPECT_EQ(m.event, "phx_join");
    EXPECT_EQ(encode(m, Version::V2), R"(["1","2","realtime:t","phx_join",{"config":{}}])");

    // The object form may carry a number as its reference; it is stored as text, so 7 becomes "7",
    // and the reply sends it as a string.
    auto v1 = decodeText(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":7})", Version::V1);
    ASSERT_TRUE(std::holds_alternative<Message>(v1));
    EXPECT_EQ(std::get<Message>(v1).ref, "7");
    EXPECT_FALSE(std::get<Message>(v1).joinRef);
    // The reply repeats the reference and topic of the message it answers, which is how a client
    // pairs the two. Comparing parsed JSON keeps the check independent of key order.
    EXPECT_EQ(json::parse(encode(reply(std::get<Message>(v1), true, json::object()), Version::V1)),
              (json{{"join_ref", nullptr},
                    {"ref", "7"},
                    {"topic", "phoenix"},
                    {"event", "phx_reply"},
                    {"payload", {{"status", "ok"}, {"response", json::object()}}}}));
}

TEST(RealtimeFrames, RefusesMalformedFrames) {
    // The arrays vary one thing at a time: the number of elements, an empty topic, an event that
    // is no string, a payload that is no object, or a reference that is neither text nor null.
    const char* v2Bad[] = {
        "",
        "not json",
        "{}",
        "[1,2,3]",
        R"([null,null,"","phx_join",{}])",
        R"([null,null,"t",5,{}])",
        R"([null,null,"t","e",[1]])",
        R"([{},null,"t","e",{}])",
        R"([null,null,"t","e",{},"extra"])",
    };
    for (const char* frame : v2Bad)
        EXPECT_TRUE(std::holds_alternative<FrameProblem>(decodeText(frame, Version::V2))) << frame;
    // The version agreed on decides the form, so an array is refused where objects are expected,
    // even though it is well formed.
    EXPECT_TRUE(std::holds_alternative<FrameProblem>(decodeText(R"(["a","b","t","e",{}])", Version::V1)));
    // Topic length is bounded; 300 characters is over the limit.
    std::string longTopic = R"([null,null,")" + std::string(300, 't') + R"(","e",{}])";
    EXPECT_TRUE(std::holds_alternative<FrameProblem>(decodeText(longTopic, Version::V2)));
    EXPECT_FALSE(versionFromQuery("3.0.0"));
    EXPECT_EQ(versionFromQuery("2.0.0"), Version::V2);
}

TEST(RealtimeFrames, DecodesTheBinaryBroadcastPush) {
    std::string joinRef = "1", ref = "3", topic = "realtime:room", event = "ping", meta = "",
                body = R"({"n":1})";
    std::string frame;
    // The layout is one byte for the kind, five length bytes, one byte for the payload encoding,
    // then the texts joined without separators. With lengths 1, 1, 13, 4 and 0 and a body of 7
    // bytes the frame is 7 + 19 + 7 = 33 bytes. The body has no length of its own and runs to the
    // end.
    frame.push_back(3);
    for (auto* part : {&joinRef, &ref, &topic, &event, &meta})
        frame.push_back(static_cast<char>(part->size()));
    frame.push_back(1); // JSON payload
    frame += joinRef + ref + topic + event + meta + body;
    auto decoded = decodeBinary(frame);
    ASSERT_TRUE(std::holds_alternative<Message>(decoded));
    const auto& m = std::get<Message>(decoded);
    EXPECT_EQ(m.topic, "realtime:room");
    // The message event becomes "broadcast", and the sender's own event name moves into the
    // payload, the shape that the JSON form of a broadcast has.
    EXPECT_EQ(m.event, "broadcast");
    EXPECT_EQ(m.ref, "3");
    EXPECT_EQ(m.payload, (json{{"type", "broadcast"}, {"event", "ping"}, {"payload", {{"n", 1}}}}));

    // The cuts hit different stages: nothing at all, the middle of the length bytes, one byte into
    // the texts, and a body cut to {"n" which no longer parses as JSON.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{8}, frame.size() - 3})
        EXPECT_TRUE(std::holds_alternative<FrameProblem>(decodeBinary(frame.substr(0, cut)))) << cut;
    std::string wrongKind = frame;
    wrongKind[0] = 4;
    EXPECT_TRUE(std::holds_alternative<FrameProblem>(decodeBinary(wrongKind)));
}

TEST(RealtimeBindings, ParsesAndMatchesFilters) {
    // The id is chosen by the caller and must be kept unchanged in the binding.
    auto parsed = parseBinding(
        {{"event", "*"}, {"schema", "public"}, {"table", "artist_members"}, {"filter", "user_id=eq.u1"}}, 9);
    ASSERT_TRUE(std::holds_alternative<Binding>(parsed));
    const auto& b = std::get<Binding>(parsed);
    EXPECT_EQ(b.id, 9);

    struct Case {
        const char* table;
        const char* type;
        json row;
        bool expected;
    };
    // Table, event type and filter must all agree. The star covers deletes too, and a row that
    // lacks the filtered column does not match.
    const Case cases[] = {
        {"artist_members", "INSERT", {{"user_id", "u1"}}, true},
        {"artist_members", "DELETE", {{"user_id", "u1"}}, true},
        {"artist_members", "UPDATE", {{"user_id", "u2"}}, false},
        {"artist_members", "INSERT", {{"id", "x"}}, false},
        {"tours", "INSERT", {{"user_id", "u1"}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(b, c.table, c.type, c.row), c.expected) << c.table << " " << c.type << " " << c.row;

    auto inserts =
        std::get<Binding>(parseBinding({{"event", "INSERT"}, {"schema", "public"}, {"table", "t"}}, 1));
    EXPECT_TRUE(matches(inserts, "t", "INSERT", json::object()));
    EXPECT_FALSE(matches(inserts, "t", "UPDATE", json::object()));

    // The comma inside the quotes belongs to the value, and the numbers are kept as text.
    auto in = std::get<Filter>(parseFilter(R"(n=in.(1,"a,b",3))"));
    EXPECT_EQ(in.values, (std::vector<std::string>{"1", "a,b", "3"}));
    // The schema may be left out. Filter values are text while the row holds numbers, so the two
    // must be compared in a way that makes 5 equal "5"; otherwise neq would let the second row
    // through.
    auto numbers =
        std::get<Binding>(parseBinding({{"event", "*"}, {"table", "t"}, {"filter", "n=neq.5"}}, 2));
    EXPECT_TRUE(matches(numbers, "t", "INSERT", {{"n", 4}}));
    EXPECT_FALSE(matches(numbers, "t", "INSERT", {{"n", 5}}));
}

TEST(RealtimeBindings, RefusesWhatCannotBeServed) {
    // Reasons differ: an event or operator that is not supported, a schema other than the public
    // one, table or column names that are not plain identifiers, and a filter or whole binding of
    // the wrong JSON type. The last two must give a problem and not an exception from the JSON
    // library.
    const json refused[] = {
        {{"event", "TRUNCATE"}, {"table", "t"}},
        {{"event", "*"}, {"schema", "auth"}, {"table", "users"}},
        {{"event", "*"}, {"table", "t; drop table x"}},
        {{"event", "*"}, {"table", "t"}, {"filter", "a=gt.5"}},
        {{"event", "*"}, {"table", "t"}, {"filter", "a b=eq.5"}},
        {{"event", "*"}, {"table", "t"}, {"filter", "nofilter"}},
        {{"event", "*"}, {"table", "t"}, {"filter", 5}},
        "not an object",
    };
    for (const auto& spec : refused)
        EXPECT_TRUE(std::holds_alternative<BindingProblem>(parseBinding(spec, 1))) << spec;
}
