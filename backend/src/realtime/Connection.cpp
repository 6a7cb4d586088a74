/*
 * Runs one WebSocket session. Incoming frames go from readNext through onFrame, which decodes
 * them, to handle, which picks the handler for the event; handlers consult the hub and answer
 * through send. send and writeNext share one queue with a single write in flight. The queue and
 * the closing flags belong to the strand, so deliver and close post their work there, while the
 * channel list is guarded by mutex_ and can be read from other threads. However the session ends,
 * closing_ is set and leaveHub detaches it once.
 */
#include "realtime/Connection.h"

#include <atomic>

#include "log/Events.h"
#include "realtime/Hub.h"
#include "realtime/Presence.h"

namespace tv::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using nlohmann::json;

namespace {
// Shared by all connections, so an id is not reused within the process; the hub knows a connection
// by it.
std::atomic<std::uint64_t> s_nextConnectionId{1};
constexpr const char* kTopicPrefix = "realtime:";
constexpr std::size_t kMaxPresenceBytes = 4096; // a tracked payload, as JSON
constexpr std::size_t kMaxPresenceKeyBytes = 256;
} // namespace

Connection::Connection(asio::ip::tcp::socket socket, Hub& hub, Version version, std::string apiKey,
                       ConnectionLimits limits, limits::ServerLimits& ledger, const std::string& client,
                       std::vector<limits::ResourceLedger::Hold> places)
    : ws_(std::move(socket)), hub_(hub), version_(version), apiKey_(std::move(apiKey)), limits_(limits),
      id_(s_nextConnectionId++), places_(std::move(places)),
      queued_(ledger.ledger.hold(ledger.answerMemory, client)),
      channelUnits_(ledger.ledger.hold(ledger.realtimeChannels, client)) {
}

// std::erase_if applies the predicate exactly once per element, so giving units back inside it
// cannot count a channel twice. A channel with three bindings returns 1 + 3 = 4 units. The ledger
// stays right only if channels leave channels_ through here.
template <class Which> void Connection::forgetChannels(Which which) {
    std::erase_if(channels_, [&](const ChannelState& c) {
        if (!which(c))
            return false;
        channelUnits_.shrink(c.units);
        return true;
    });
}

Connection::~Connection() = default;

void Connection::start(beast::http::request<beast::http::string_body> upgrade) {
    // The WebSocket stream's own timeouts take over from here; a timer left on the TCP stream
    // below would interfere with them.
    beast::get_lowest_layer(ws_).expires_never();
    // Pings after 30 s of silence; no answer within the next 30 s drops the client.
    ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(20), std::chrono::seconds(60), true});
    // A larger message fails the read with message_too_big, which readNext logs.
    ws_.read_message_max(limits_.maxFrameBytes);
    // Whole messages in one frame each: fewer frames for the client to stitch together.
    ws_.auto_fragment(false);
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(beast::http::field::server, "tourvane-backend");
    }));
    // The captured self keeps the object alive while the operation is pending. The hub learns of
    // the connection only after the handshake, so it has nothing to deliver to a client that is
    // not yet open.
    ws_.async_accept(upgrade, [self = shared_from_this()](beast::error_code ec) {
        if (ec)
            return;
        self->hub_.attach(self);
        self->readNext();
    });
}

void Connection::readNext() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            if (ec == websocket::error::message_too_big)
                log::line("Realtime", "dropping a client that sent an oversized frame");
            // Also the path by which close() detaches: it closes the socket without calling
            // leaveHub, and the pending read then fails here.
            self->closing_ = true;
            self->leaveHub();
            return;
        }
        auto data = self->buffer_.cdata();
        std::string_view frame(static_cast<const char*>(data.data()), data.size());
        self->onFrame(frame, self->ws_.got_text());
        // Consumed only after onFrame returns, because frame points into this buffer.
        self->buffer_.consume(self->buffer_.size());
        // Reading continues only after the frame is handled, so frames of one client are processed
        // one at a time and in order.
        if (!self->closing_ && !self->dropWhenSent_)
            self->readNext();
    });
}

void Connection::onFrame(std::string_view data, bool text) {
    auto decoded = text ? decodeText(data, version_) : decodeBinary(data);
    if (auto* problem = std::get_if<FrameProblem>(&decoded)) {
        if (problem->outOfBounds) {
            // Answered, then dropped: nothing more is read from this client.
            send(Message{std::nullopt, std::nullopt, "phoenix", "phx_error", {{"reason", problem->message}}});
            // Set after send() has queued the answer. The write completes asynchronously, so
            // writeNext finds this reason once the queue has drained and then closes.
            dropWhenSent_ = problem->message;
            if (!writing_)
                fail(problem->message);
            return;
        }
        // Only the first malformed frame is logged. Good frames do not reset the count, so with
        // the default limit of 20 the twentieth bad frame of the whole session drops the client.
        if (badFrames_++ == 0)
            log::line("Realtime", "ignoring a malformed frame: " + problem->message);
        if (badFrames_ >= limits_.maxBadFrames)
            fail("too many malformed frames");
        return;
    }
    handle(std::get<Message>(std::move(decoded)));
}

void Connection::handle(Message message) {
    if (message.topic == "phoenix") {
        if (message.event == "heartbeat")
            send(reply(message, true, json::object()));
        return;
    }
    // Past this check a topic starts with the nine characters of the prefix, which lets join cut
    // them off with substr: realtime:room1 becomes room1.
    if (message.topic.rfind(kTopicPrefix, 0) != 0) {
        send(reply(message, false, {{"reason", "unknown topic"}}));
        return;
    }
    if (message.event == "phx_join")
        return join(message);
    if (message.event == "phx_leave")
        return leave(message);
    if (message.event == "access_token")
        return updateToken(message);
    if (message.event == "broadcast")
        return broadcast(message);
    if (message.event == "presence")
        return presence(message);
    send(reply(message, false, {{"reason", "unknown event " + message.event}}));
}

// Validates everything before touching stored state: a refusal for the token, the private right or
// a binding leaves an earlier join of the same topic in place. Only then is the old channel
// replaced and the ledger charged.
void Connection::join(const Message& message) {
    const auto& payload = message.payload;
    const json config =
        payload.contains("config") && payload["config"].is_object() ? payload["config"] : json::object();
    // Without a token of its own, a join runs under the key the connection was opened with.
    std::string token = payload.contains("access_token") && payload["access_token"].is_string()
                            ? payload["access_token"].get<std::string>()
                            : apiKey_;
    auto identified = hub_.identify(token);
    if (auto* problem = std::get_if<std::string>(&identified)) {
        send(reply(message, false, {{"reason", *problem}}));
        return;
    }
    const bool isPrivate = config.value("private", false) == true;
    if (isPrivate) {
        if (auto refused = hub_.checkPrivateJoin(std::get<identity::Identity>(identified), message.topic)) {
            send(reply(message, false, {{"reason", *refused}}));
            return;
        }
    }
    ChannelState channel;
    channel.topic = message.topic;
    channel.isPrivate = isPrivate;
    const json presenceConfig =
        config.contains("presence") && config["presence"].is_object() ? config["presence"] : json::object();
    channel.presenceKey = presenceConfig.contains("key") && presenceConfig["key"].is_string()
                              ? presenceConfig["key"].get<std::string>()
                              : std::string();
    // An absent, empty or over-long key is replaced with a generated one rather than refused.
    if (channel.presenceKey.empty() || channel.presenceKey.size() > kMaxPresenceKeyBytes)
        channel.presenceKey = PresenceRegistry::newKey();
    // Falls back to the message's own ref, then to an empty string; later system and close
    // messages for the channel carry this value.
    channel.joinRef = message.joinRef.value_or(message.ref.value_or(""));
    channel.identity =
        std::make_shared<const identity::Identity>(std::get<identity::Identity>(std::move(identified)));
    if (config.contains("broadcast") && config["broadcast"].is_object())
        channel.broadcastSelf = config["broadcast"].value("self", false) == true;
    json answered = json::array();
    if (config.contains("postgres_changes") && config["postgres_changes"].is_array()) {
        const auto& specs = config["postgres_changes"];
        if (specs.size() > 100) {
            send(reply(message, false, {{"reason", "too many postgres_changes bindings"}}));
            return;
        }
        for (const auto& spec : specs) {
            // Ids count up across the whole connection and are not reset per join, so bindings of
            // a rejoined topic get new ids and a late change for an old id cannot be taken for a
            // new one.
            auto parsed = parseBinding(spec, nextBindingId_++);
            if (auto* problem = std::get_if<BindingProblem>(&parsed)) {
                send(reply(message, false, {{"reason", problem->message}}));
                return;
            }
            auto binding = std::get<Binding>(std::move(parsed));
            // Bindings for every table name no single table, so there is none to check.
            if (!binding.table.empty() && binding.table != "*") {
                if (auto problem = hub_.checkTable(binding.table)) {
                    send(reply(message, false, {{"reason", *problem}}));
                    return;
                }
            }
            // The id is written last and so replaces any id the client put in its own entry.
            json echo = binding.echo;
            echo["id"] = binding.id;
            answered.push_back(echo);
            channel.bindings.push_back(std::move(binding));
        }
    }
    // Done before taking the lock, since joined() locks mutex_ itself and the mutex is not
    // recursive.
    if (auto previous = joined(channel.topic))
        hub_.untrackPresence(id_, previous->topic, previous->isPrivate);
    {
        std::lock_guard lock(mutex_);
        // A second join of the same topic replaces the first, as the client expects after a rejoin.
        forgetChannels([&](const ChannelState& c) { return c.topic == channel.topic; });
        // Counted after the old channel is gone: a rejoin at 100 of 100 channels sees 99 and
        // passes.
        if (channels_.size() >= limits_.maxChannels) {
            send(reply(message, false, {{"reason", "too many channels on one connection"}}));
            return;
        }
        // Stored with the channel so that forgetChannels returns exactly what grow takes here; two
        // bindings cost 3 units.
        channel.units = 1 + channel.bindings.size();
        if (!channelUnits_.grow(channel.units)) {
            log::line("Realtime",
                      "realtime channels of one address or in all at their limit: one join refused");
            send(reply(message, false, {{"reason", "too many realtime channels"}}));
            return;
        }
        channels_.push_back(channel);
    }
    // The reply goes first, so the client knows the join succeeded before presence_state or system
    // messages arrive for it.
    send(reply(message, true, {{"postgres_changes", answered}}));
    // Who is here already, for a client that listens to presence on a channel that carries it.
    if (presenceConfig.value("enabled", false) == true && (isPrivate || hub_.broadcastAllowed()))
        send(Message{message.joinRef, std::nullopt, message.topic, "presence_state",
                     hub_.presenceState(message.topic, isPrivate)});
    if (!answered.empty()) {
        send(Message{message.joinRef,
                     std::nullopt,
                     message.topic,
                     "system",
                     {{"channel", message.topic.substr(std::char_traits<char>::length(kTopicPrefix))},
                      {"extension", "postgres_changes"},
                      {"message", "Subscribed to PostgreSQL"},
                      {"status", "ok"}}});
    }
}

// Presence is withdrawn while the channel is still listed, as its isPrivate flag is needed for
// that. Leaving a topic that was not joined is answered with ok too.
void Connection::leave(const Message& message) {
    if (auto channel = joined(message.topic))
        hub_.untrackPresence(id_, channel->topic, channel->isPrivate);
    {
        std::lock_guard lock(mutex_);
        forgetChannels([&](const ChannelState& c) { return c.topic == message.topic; });
    }
    send(reply(message, true, json::object()));
}

void Connection::updateToken(const Message& message) {
    const auto& payload = message.payload;
    if (!payload.contains("access_token") || !payload["access_token"].is_string()) {
        send(reply(message, false, {{"reason", "access_token must be a string"}}));
        return;
    }
    auto identified = hub_.identify(payload["access_token"].get<std::string>());
    if (auto* problem = std::get_if<std::string>(&identified)) {
        // A token the hub does not accept ends the channel instead of leaving it on the old
        // identity.
        endChannel(message.topic, *problem);
        return;
    }
    // The identity is shared and const: snapshots taken by channels() keep the old one, and only
    // the pointer is swapped under the lock. Success is not answered.
    auto next =
        std::make_shared<const identity::Identity>(std::get<identity::Identity>(std::move(identified)));
    // A private channel's right is asked again under the new token: one lost since the join ends it.
    if (auto channel = joined(message.topic); channel && channel->isPrivate) {
        if (auto refused = hub_.checkPrivateJoin(*next, message.topic)) {
            endChannel(message.topic, *refused);
            return;
        }
    }
    std::lock_guard lock(mutex_);
    for (auto& c : channels_) {
        if (c.topic == message.topic)
            c.identity = next;
    }
}

// Private channels had their right checked at join, so the server-wide broadcast switch applies
// only to public ones.
void Connection::broadcast(const Message& message) {
    auto channel = joined(message.topic);
    if (!channel) {
        send(reply(message, false, {{"reason", "join the channel before broadcasting"}}));
        return;
    }
    if (!channel->isPrivate && !hub_.broadcastAllowed()) {
        send(reply(message, false, {{"reason", "broadcast is not available on this server"}}));
        return;
    }
    json payload = message.payload;
    // Set on a copy of the payload, overriding whatever type the client sent.
    payload["type"] = "broadcast";
    if (!payload.contains("event") || !payload["event"].is_string()) {
        send(reply(message, false, {{"reason", "broadcast needs an event name"}}));
        return;
    }
    // The sender's id and its self setting go along so the hub can decide whether the sender gets
    // its own message.
    hub_.broadcastFrom(id_, message.topic, channel->isPrivate, payload, channel->broadcastSelf);
    // A message without a ref expects no acknowledgement; refusals above are sent either way.
    if (message.ref)
        send(reply(message, true, json::object()));
}

void Connection::presence(const Message& message) {
    auto channel = joined(message.topic);
    if (!channel) {
        send(reply(message, false, {{"reason", "join the channel before tracking presence"}}));
        return;
    }
    if (!channel->isPrivate && !hub_.broadcastAllowed()) {
        send(reply(message, false, {{"reason", "presence is not available on this server"}}));
        return;
    }
    const auto& body = message.payload;
    const auto event =
        body.contains("event") && body["event"].is_string() ? body["event"].get<std::string>() : "";
    if (event == "untrack") {
        hub_.untrackPresence(id_, channel->topic, channel->isPrivate);
        send(reply(message, true, json::object()));
        return;
    }
    if (event != "track") {
        send(reply(message, false, {{"reason", "presence events are track and untrack"}}));
        return;
    }
    // A missing or non-object payload is tracked as an empty object.
    json meta = body.contains("payload") && body["payload"].is_object() ? body["payload"] : json::object();
    // The replace handler keeps dump() from throwing on invalid UTF-8. Exactly 4096 bytes still
    // passes, and the size is taken before the reference fields are removed.
    if (meta.dump(-1, ' ', false, json::error_handler_t::replace).size() > kMaxPresenceBytes) {
        send(reply(message, false, {{"reason", "presence payload is too large"}}));
        return;
    }
    // Client-supplied reference fields are dropped so they cannot pass for ones assigned on the
    // server side.
    meta.erase("phx_ref");
    meta.erase("phx_ref_prev");
    hub_.trackPresence(id_, channel->topic, channel->isPrivate, channel->presenceKey, std::move(meta));
    send(reply(message, true, json::object()));
}

// Returns a copy, so callers can use it after the lock is released while another thread ends the
// channel.
std::optional<ChannelState> Connection::joined(const std::string& topic) const {
    std::lock_guard lock(mutex_);
    for (const auto& c : channels_)
        if (c.topic == topic)
            return c;
    return std::nullopt;
}

std::vector<ChannelState> Connection::channels() const {
    std::lock_guard lock(mutex_);
    return channels_;
}

// Posting moves the work to the strand, where the queue lives; the message is copied because the
// caller's may be gone by the time it runs.
void Connection::deliver(const Message& message) {
    asio::post(ws_.get_executor(), [self = shared_from_this(), message] { self->send(message); });
}

void Connection::endChannel(const std::string& topic, const std::string& reason) {
    if (auto channel = joined(topic))
        hub_.untrackPresence(id_, channel->topic, channel->isPrivate);
    // Copied out before the channel is forgotten, since both closing messages need it.
    std::optional<std::string> joinRef;
    {
        std::lock_guard lock(mutex_);
        for (const auto& c : channels_)
            if (c.topic == topic)
                joinRef = c.joinRef;
        forgetChannels([&](const ChannelState& c) { return c.topic == topic; });
    }
    // Not joined, or ended already: the client is told nothing. Leaving here also means the substr
    // below only sees topics that passed the prefix check in handle.
    if (!joinRef)
        return;
    auto channelName = topic.substr(std::char_traits<char>::length(kTopicPrefix));
    deliver(Message{
        joinRef,
        std::nullopt,
        topic,
        "system",
        {{"channel", channelName}, {"extension", "system"}, {"message", reason}, {"status", "error"}}});
    // Posted after the system message, so the client learns the reason before the close.
    deliver(Message{joinRef, joinRef, topic, "phx_close", json::object()});
}

void Connection::send(const Message& message) {
    if (closing_)
        return;
    // In the check below the ledger is asked last, so nothing is reserved for a frame the
    // connection's own limits refuse. With the default 1000 frames, a frame arriving when 1000 are
    // queued drops the client.
    auto frame = encode(message, version_);
    // The queue is bounded per connection and, with every answer waiting for its reader, by the ledger.
    if (queue_.size() >= limits_.maxQueuedFrames || queuedBytes_ + frame.size() > limits_.maxQueuedBytes ||
        !queued_.grow(frame.size())) {
        fail("the client does not keep up");
        return;
    }
    queuedBytes_ += frame.size();
    queue_.push_back(std::move(frame));
    if (!writing_)
        writeNext();
}

// Sends queued frames one at a time, each completion starting the next, because the stream allows
// only one write at once. With an empty queue or a closing connection it resets the queue and
// returns all its bytes to the ledger.
void Connection::writeNext() {
    if (queue_.empty() || closing_) {
        writing_ = false;
        queue_.clear();
        queuedBytes_ = 0;
        queued_.shrink(queued_.units());
        // writing_ is already false here, so fail() closes at once; the answer explaining the drop
        // has been written by now.
        if (dropWhenSent_ && !closing_)
            fail(*dropWhenSent_);
        return;
    }
    writing_ = true;
    ws_.text(true);
    // The frame written is the queue's first; it stays there, untouched, until
    // this write completes, whatever happens to the connection meanwhile.
    ws_.async_write(asio::buffer(queue_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        // Both counters are reduced while the frame still exists, since its size
                        // is read from the queue.
                        self->queuedBytes_ -= self->queue_.front().size();
                        self->queued_.shrink(self->queue_.front().size());
                        self->queue_.pop_front();
                        if (ec) {
                            self->closing_ = true;
                            self->leaveHub();
                        }
                        // Called after an error as well: closing_ is then set, and this call
                        // clears the queue and releases the memory it held.
                        self->writeNext();
                    });
}

// Drops the client at once. The closing_ guard makes repeated calls harmless, and closing the
// socket makes pending reads and writes complete with an error, which releases the references
// their handlers hold.
void Connection::fail(const std::string& why) {
    if (closing_)
        return;
    log::line("Realtime", "dropping a client: " + why);
    closing_ = true;
    // A write in flight still reads the queue's first frame: the queue is
    // emptied when that write completes (writeNext), not here.
    if (!writing_) {
        queue_.clear();
        queuedBytes_ = 0;
        queued_.shrink(queued_.units());
    }
    leaveHub();
    // The error_code overloads do not throw, which matters as the peer may have gone already.
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).socket().close(ec);
}

// Several paths can end a connection, such as a failed read after fail(); left_ lets only the
// first one detach. Runs on the strand, so the flag needs no lock.
void Connection::leaveHub() {
    if (left_)
        return;
    left_ = true;
    hub_.detach(id_);
}

// Posted, so it may be called from another thread. No closing handshake is sent and queued frames
// are discarded.
void Connection::close() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
        if (self->closing_)
            return;
        self->closing_ = true;
        beast::error_code ec;
        beast::get_lowest_layer(self->ws_).socket().close(ec);
    });
}

} // namespace tv::realtime
