#pragma once
// Frames of the channel protocol spoken by the realtime client. Version 2.0.0
// sends JSON arrays [join_ref, ref, topic, event, payload] and, for a user
// broadcast, a binary frame (kind 3); version 1.0.0 sends JSON objects
// {join_ref, ref, topic, event, payload}. Everything here is pure: text in,
// a Message or a FrameProblem out, so it is tested without a socket.
//
//   auto message = decodeText(R"(["1","1","realtime:t","phx_join",{}])", Version::V2);
//   std::string frame = encode(reply, Version::V2);
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace tv::realtime {

enum class Version { V1, V2 };

struct Message {
    std::optional<std::string> joinRef;
    std::optional<std::string> ref;
    std::string topic;
    std::string event;
    nlohmann::json payload = nlohmann::json::object();
};

struct FrameProblem {
    std::string message;
    // Beyond the reader's size or depth limits: the client is answered with an
    // error frame and dropped, not merely ignored.
    bool outOfBounds = false;
};

// The protocol version named by the vsn query parameter ("1.0.0" or "2.0.0",
// absent means 1.0.0 as in the Phoenix default); nothing for anything else.
std::optional<Version> versionFromQuery(std::string_view vsn);

std::variant<Message, FrameProblem> decodeText(std::string_view text, Version version);
// Binary frames: only the user broadcast push (kind 3) is understood.
std::variant<Message, FrameProblem> decodeBinary(std::string_view bytes);

std::string encode(const Message& message, Version version);

// Answers to a push: {"status": "ok"|"error", "response": ...} under phx_reply.
Message reply(const Message& to, bool ok, nlohmann::json response);

} // namespace tv::realtime
