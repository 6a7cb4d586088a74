#pragma once
// One client's WebSocket: reads frames, answers joins, leaves, heartbeats,
// token updates and broadcasts, and sends what the hub delivers. Outgoing
// frames wait in a bounded queue; a client that does not keep up (or stops
// answering pings) is dropped, so one slow client never holds up the others.
// All socket work runs on the connection's strand; deliver() and the channel
// snapshot may be called from any thread.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "identity/ApiKeys.h"
#include "limits/ServerLimits.h"
#include "realtime/Bindings.h"
#include "realtime/Protocol.h"

namespace tv::realtime {

class Hub;

struct ChannelState {
    std::string topic; // "realtime:" + the name the page chose
    std::string joinRef;
    std::vector<Binding> bindings;
    bool broadcastSelf = false;
    bool isPrivate = false;  // joined with config.private: the caller's right to it was checked
    std::string presenceKey; // config.presence.key, or one the server chose
    std::shared_ptr<const identity::Identity> identity;
    std::size_t units = 0; // of the ledger's realtime channels: 1 + its bindings
};

struct ConnectionLimits {
    std::size_t maxQueuedFrames = 1000;
    std::size_t maxQueuedBytes = 16 * 1024 * 1024;
    std::size_t maxFrameBytes = 1024 * 1024;
    std::size_t maxChannels = 100;
    std::size_t maxBadFrames = 20;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // `places` are the socket's places in the ledger (held as long as it
    // lives); its channels and queued frames are held there too, against `client`.
    Connection(boost::asio::ip::tcp::socket socket, Hub& hub, Version version, std::string apiKey,
               ConnectionLimits limits, limits::ServerLimits& ledger, const std::string& client,
               std::vector<limits::ResourceLedger::Hold> places);
    ~Connection();

    // Completes the WebSocket handshake of the upgrade request and starts reading.
    void start(boost::beast::http::request<boost::beast::http::string_body> upgrade);

    std::uint64_t id() const { return id_; }
    std::vector<ChannelState> channels() const;
    // Queues a frame for the client; thread-safe.
    void deliver(const Message& message);
    // Tells the client a channel ended (token expired or was refused) and forgets it; thread-safe.
    void endChannel(const std::string& topic, const std::string& reason);
    void close();

private:
    void readNext();
    void onFrame(std::string_view data, bool text);
    void handle(Message message);
    void join(const Message& message);
    void leave(const Message& message);
    void updateToken(const Message& message);
    void broadcast(const Message& message);
    void presence(const Message& message);
    // The joined channel of a topic, if any.
    std::optional<ChannelState> joined(const std::string& topic) const;
    void send(const Message& message); // on the strand
    void writeNext();
    void fail(const std::string& why);
    void leaveHub(); // once, however the connection ends
    // Forgets the channels `which` names and gives back their units; under mutex_.
    template <class Which> void forgetChannels(Which which);

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    Hub& hub_;
    const Version version_;
    const std::string apiKey_;
    const ConnectionLimits limits_;
    const std::uint64_t id_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool closing_ = false;
    bool left_ = false;                       // detached from the hub
    std::optional<std::string> dropWhenSent_; // why it closes once the queued frames are written
    std::size_t badFrames_ = 0;
    std::int64_t nextBindingId_ = 1;
    std::vector<limits::ResourceLedger::Hold> places_;
    limits::ResourceLedger::Hold queued_; // the queue's bytes, of the answer memory; on the strand
    mutable std::mutex mutex_;            // guards channels_ and channelUnits_
    std::vector<ChannelState> channels_;
    limits::ResourceLedger::Hold channelUnits_;
};

} // namespace tv::realtime
