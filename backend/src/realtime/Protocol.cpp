/*
 * Turns frames of both protocol versions into a Message and back. decodeText and decodeBinary each
 * unpack their own layout into five JSON values and hand them to build, which applies the same
 * checks whatever the source. The first failed check ends decoding with a FrameProblem. reply and
 * encode cover the way out, and no state is kept between calls.
 */
#include "realtime/Protocol.h"

#include "http/JsonReader.h"

namespace tv::realtime {

using nlohmann::json;

namespace {

constexpr std::size_t kMaxRefLength = 64;
constexpr std::size_t kMaxTopicLength = 255;

// Refs are strings in practice; numbers are tolerated and kept in text form.
std::variant<std::optional<std::string>, FrameProblem> refOf(const json& value, const char* what) {
    // Null means the frame has no ref, which is allowed; decodeText also passes null for a missing
    // version 1 field.
    if (value.is_null())
        return std::optional<std::string>{};
    std::string text;
    if (value.is_string())
        text = value.get<std::string>();
    else if (value.is_number_integer())
        text = std::to_string(value.get<long long>());
    else
        return FrameProblem{std::string(what) + " must be a string"};
    // Counted in bytes: 64 pass, 65 are refused.
    if (text.size() > kMaxRefLength)
        return FrameProblem{std::string(what) + " is too long"};
    return std::optional<std::string>(text);
}

// Checks join_ref, ref, topic, event and payload in that order and reports the first problem
// found.
std::variant<Message, FrameProblem> build(const json& joinRef, const json& ref, const json& topic,
                                          const json& event, const json& payload) {
    Message m;
    auto j = refOf(joinRef, "join_ref");
    if (auto* p = std::get_if<FrameProblem>(&j))
        return *p;
    m.joinRef = std::get<std::optional<std::string>>(j);
    auto r = refOf(ref, "ref");
    if (auto* p = std::get_if<FrameProblem>(&r))
        return *p;
    m.ref = std::get<std::optional<std::string>>(r);
    if (!topic.is_string() || topic.get<std::string>().empty())
        return FrameProblem{"topic must be a non-empty string"};
    if (topic.get<std::string>().size() > kMaxTopicLength)
        return FrameProblem{"topic is too long"};
    if (!event.is_string() || event.get<std::string>().empty())
        return FrameProblem{"event must be a non-empty string"};
    m.topic = topic.get<std::string>();
    m.event = event.get<std::string>();
    if (!payload.is_null() && !payload.is_object())
        return FrameProblem{"payload must be an object"};
    // A null payload becomes {}, so a Message from here carries an object.
    m.payload = payload.is_null() ? json::object() : payload;
    return m;
}

FrameProblem jsonProblem(const std::string& what, http::JsonProblem problem) {
    if (problem == http::JsonProblem::Invalid)
        return FrameProblem{what + " is not JSON"};
    // Text that is not JSON leaves outOfBounds false; any other reader problem sets it to true.
    return FrameProblem{what + ": " + http::describe(problem), true};
}

json refJson(const std::optional<std::string>& ref) {
    return ref ? json(*ref) : json(nullptr);
}

} // namespace

std::optional<Version> versionFromQuery(std::string_view vsn) {
    if (vsn.empty() || vsn == "1.0.0")
        return Version::V1;
    if (vsn == "2.0.0")
        return Version::V2;
    return std::nullopt;
}

std::variant<Message, FrameProblem> decodeText(std::string_view text, Version version) {
    auto read = http::readJson(text);
    if (!read)
        return jsonProblem("frame", read.error());
    auto& parsed = *read;
    if (version == Version::V2) {
        // The exact size makes the five indexes below valid.
        if (!parsed.is_array() || parsed.size() != 5)
            return FrameProblem{"frame must be an array of five elements"};
        return build(parsed[0], parsed[1], parsed[2], parsed[3], parsed[4]);
    }
    if (!parsed.is_object())
        return FrameProblem{"frame must be an object"};
    // A missing key reads as null, so build decides whether the field may be absent.
    auto field = [&](const char* key) { return parsed.contains(key) ? parsed[key] : json(nullptr); };
    return build(field("join_ref"), field("ref"), field("topic"), field("event"), field("payload"));
}

std::variant<Message, FrameProblem> decodeBinary(std::string_view bytes) {
    // kind, then the lengths of join_ref, ref, topic, user event and metadata, then the payload encoding.
    constexpr std::size_t kHeader = 7;
    if (bytes.size() < kHeader)
        return FrameProblem{"binary frame is too short"};
    // The cast keeps bytes from 128 up positive; a signed char would turn a length of 200 into a
    // huge size_t.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (byte(0) != 3)
        return FrameProblem{"unsupported binary frame kind"};
    std::size_t lengths[5] = {byte(1), byte(2), byte(3), byte(4), byte(5)};
    const unsigned char encoding = byte(6);
    std::size_t offset = kHeader;
    std::string_view parts[5];
    for (int i = 0; i < 5; ++i) {
        // Checked before each cut, so offset never passes the end and the substr after the loop
        // cannot throw. With lengths 1, 1, 10, 3, 0 the parts start at 7, 8, 9, 19 and 22, and the
        // payload starts at 22.
        if (offset + lengths[i] > bytes.size())
            return FrameProblem{"binary frame is truncated"};
        parts[i] = bytes.substr(offset, lengths[i]);
        offset += lengths[i];
    }
    auto rest = bytes.substr(offset);
    json userPayload;
    if (encoding == 1) {
        auto read = http::readJson(rest);
        if (!read)
            return jsonProblem("broadcast payload", read.error());
        userPayload = std::move(*read);
    } else {
        return FrameProblem{"binary broadcast payloads are not supported"};
    }
    json payload = {{"type", "broadcast"}, {"event", std::string(parts[3])}, {"payload", userPayload}};
    if (!parts[4].empty()) {
        auto meta = http::readJson(parts[4]).valueOr();
        // Metadata that is not a JSON object is left out and the frame is still accepted.
        if (meta.is_object())
            for (auto& [k, v] : meta.items())
                payload[k] = v;
    }
    // Zero length stands for an absent ref, while an empty topic stays a string and is refused by
    // build. The message's event is "broadcast"; the user's event name travels inside the payload.
    return build(parts[0].empty() ? json(nullptr) : json(std::string(parts[0])),
                 parts[1].empty() ? json(nullptr) : json(std::string(parts[1])), json(std::string(parts[2])),
                 json("broadcast"), payload);
}

std::string encode(const Message& m, Version version) {
    // With the default handler dump throws on invalid UTF-8. Topic and event name of a binary
    // frame are raw bytes nobody checked, so bad sequences are written as the replacement
    // character instead.
    const auto errorHandler = json::error_handler_t::replace;
    if (version == Version::V2)
        return json::array({refJson(m.joinRef), refJson(m.ref), m.topic, m.event, m.payload})
            .dump(-1, ' ', false, errorHandler);
    return json{{"join_ref", refJson(m.joinRef)},
                {"ref", refJson(m.ref)},
                {"topic", m.topic},
                {"event", m.event},
                {"payload", m.payload}}
        .dump(-1, ' ', false, errorHandler);
}

Message reply(const Message& to, bool ok, json response) {
    // Both refs and the topic are copied from the push, so the client can match the answer to it.
    return Message{to.joinRef,
                   to.ref,
                   to.topic,
                   "phx_reply",
                   {{"status", ok ? "ok" : "error"}, {"response", std::move(response)}}};
}

} // namespace tv::realtime
