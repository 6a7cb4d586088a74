#pragma once
// The realtime service of one server instance: takes over WebSocket upgrades
// of /realtime/v1/websocket, keeps the instance's connections, and turns the
// database's change notifications into postgres_changes events. Before an
// insert or update reaches a subscriber, the row is read again as that
// subscriber (its role and claims), so row-level security decides; a row the
// subscriber cannot read is never sent. Every instance listens to the same
// notifications and serves only its own connections; broadcasts are relayed
// between instances through the database.
//
//   realtime::Hub hub(settings, pool);
//   hub.start();
//   if (realtime::Hub::isRealtimeUpgrade(request)) hub.accept(std::move(socket), std::move(request));
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "config/Settings.h"
#include "db/Pool.h"
#include "identity/ApiKeys.h"
#include "limits/ServerLimits.h"
#include "realtime/ChangeFeed.h"
#include "realtime/Connection.h"
#include "realtime/Presence.h"

namespace tv::realtime {

struct ColumnInfo {
    std::string name;
    std::string type; // udt name: text, int4, timestamptz, jsonb, ...
};

class Hub {
public:
    // Sockets, channels and queued frames are held in `ledger`.
    Hub(const config::Settings& settings, db::Pool& pool, limits::ServerLimits& ledger,
        ConnectionLimits limits = {});
    ~Hub();
    void start();
    void stop();

    static bool
    isRealtimeUpgrade(const boost::beast::http::request<boost::beast::http::string_body>& request);
    // `places` are the socket's places in the ledger, counted against `client`.
    void accept(boost::asio::ip::tcp::socket socket,
                boost::beast::http::request<boost::beast::http::string_body> request,
                const std::string& client, std::vector<limits::ResourceLedger::Hold> places);

    // For connections.
    void attach(const std::shared_ptr<Connection>& connection);
    void detach(std::uint64_t id);
    std::variant<identity::Identity, std::string> identify(const std::string& token) const;
    // Nothing when the public table exists and has an id column, else the problem.
    std::optional<std::string> checkTable(const std::string& table);
    // Whether subscribers may broadcast and track presence on a public channel (realtime_broadcast; no
    // page needs it, so off by default). Private channels always may: their members were checked.
    bool broadcastAllowed() const { return settings_.realtimeBroadcast; }
    // Whether the caller may join the private channel `topic` ("realtime:" + a name ending in the id of a
    // tour or artist the caller reads); nothing when they may, else the reason.
    std::optional<std::string> checkPrivateJoin(const identity::Identity& who, const std::string& topic);
    void broadcastFrom(std::uint64_t sender, const std::string& topic, bool isPrivate,
                       const nlohmann::json& payload, bool includeSender);
    // Presence of one connection on one joined channel; every member of the channel hears the diff.
    void trackPresence(std::uint64_t connection, const std::string& topic, bool isPrivate,
                       const std::string& key, nlohmann::json meta);
    void untrackPresence(std::uint64_t connection, const std::string& topic, bool isPrivate);
    nlohmann::json presenceState(const std::string& topic, bool isPrivate) const;
    std::size_t connectionCount() const;

private:
    struct ReadPolicy {
        bool permissive = true;
        std::vector<std::string> roles; // "public" applies to every role
        std::string condition;          // the policy's USING expression, from the catalogue
    };
    struct TableInfo {
        std::vector<ColumnInfo> columns;
        bool rowSecurity = false;
        std::vector<ReadPolicy> readPolicies;
        std::chrono::steady_clock::time_point loaded;
    };
    // Whether `who` could read `oldRow` under the table's read policies (for deletes,
    // whose rows can no longer be read again).
    bool mayReadDeletedRow(const identity::Identity& who, const std::string& table, const TableInfo& info,
                           const nlohmann::json& oldRow);
    void enqueue(std::function<void()> task);
    void runDispatcher();
    void onNotification(const std::string& channel, const std::string& payload);
    void dispatchChange(const nlohmann::json& change);
    // Sends an event to this instance's members of a channel (private and public members apart).
    void deliverToChannel(std::uint64_t sender, const std::string& topic, bool isPrivate,
                          const std::string& event, const nlohmann::json& payload, bool includeSender);
    // The same for a private channel, on the dispatcher: each member (and the sender) is asked again
    // whether they still read the channel's record whenever reach may have changed since last asked.
    void deliverToPrivateMembers(std::uint64_t sender, const std::string& topic, const std::string& event,
                                 const nlohmann::json& payload, bool includeSender);
    bool stillMember(const std::shared_ptr<Connection>& connection, const ChannelState& channel,
                     const std::optional<std::string>& epoch);
    // Tells the other instances (through the database) what this one's members said.
    void relay(nlohmann::json message);
    void presenceChanged(const std::string& topic, bool isPrivate, const nlohmann::json& diff);
    std::optional<TableInfo> tableInfo(const std::string& table);
    std::vector<std::shared_ptr<Connection>> liveConnections() const;

    const config::Settings& settings_;
    db::Pool& pool_;
    limits::ServerLimits& ledger_;
    const ConnectionLimits limits_;
    const std::string instanceId_;
    ChangeFeed feed_;

    mutable std::mutex connectionsMutex_;
    std::map<std::uint64_t, std::weak_ptr<Connection>> connections_;

    PresenceRegistry presence_;

    struct MemberCheck {
        std::string epoch; // the access epoch it was asked at
        bool allowed = false;
    };
    std::mutex memberChecksMutex_;
    std::map<std::pair<std::uint64_t, std::string>, MemberCheck> memberChecks_; // (connection, topic)

    // Real tables only (a name that is none is asked again), as many as the ledger's realtime tables allow.
    std::mutex tablesMutex_;
    std::map<std::string, TableInfo> tables_;
    limits::ResourceLedger::Hold tablesHeld_; // one unit a table; under tablesMutex_

    std::mutex tasksMutex_;
    std::condition_variable tasksReady_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread dispatcher_;
};

} // namespace tv::realtime
