/*
 * Carries database change notifications, broadcasts and presence to the WebSocket connections of
 * this instance. Notifications and client calls come in from outside; whatever must query the
 * database before or while sending goes through one bounded queue, worked off in order by a single
 * dispatcher thread, while public channel messages are delivered directly on the calling thread.
 * Connections, cached tables, cached membership answers and the queue each have their own mutex,
 * and none of these is held during a database query or a delivery. The dispatcher has to run
 * before the feed starts, and the feed is stopped before the dispatcher.
 */
#include "realtime/Hub.h"

#include <sodium.h>

#include <algorithm>
#include <set>

#include "db/SqlFragment.h"
#include "http/Url.h"
#include "identity/Jwt.h"
#include "log/Events.h"
#include "storage/CallerScope.h"

namespace tv::realtime {

namespace beast = boost::beast;
using nlohmann::json;

namespace {

constexpr const char* kChangesChannel = "tourvane_changes";
constexpr const char* kBroadcastChannel = "tourvane_broadcast";
// Bounds changes, private deliveries and relays together, since they share one queue. With 10000
// tasks waiting, the next one is dropped in enqueue.
constexpr std::size_t kMaxPendingTasks = 10000;
constexpr std::size_t kMaxRelayedBytes = 7000; // NOTIFY payloads end at 8000 bytes
const std::string kEndpoint = "/realtime/v1/websocket";

// Eight random bytes become 16 hex digits, and the 17th char holds the terminating NUL. The result
// tells this instance's own relayed messages from those of others.
std::string randomId() {
    unsigned char raw[8];
    randombytes_buf(raw, sizeof raw);
    char hex[17];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    return hex;
}

// The select list of a row in the client's form: timestamps as ISO-8601 UTC with "Z".
std::string rowExpression(const std::vector<ColumnInfo>& columns) {
    // The "t." prefix relies on the caller giving the table the alias t. Quoting aside, id and a
    // timestamptz column made_at become "t.id, <expression on t.made_at> AS made_at"; the AS keeps
    // the column's name as the JSON key.
    std::string list;
    for (const auto& c : columns) {
        if (!list.empty())
            list += ", ";
        auto q = db::quoteIdent(c.name);
        if (c.type == "timestamptz")
            list += db::isoTimestamp("t." + q) + " AS " + q;
        else
            list += "t." + q;
    }
    return list;
}

// A channel as the presence registry and the relay name it: private and public members never meet.
std::string scoped(const std::string& topic, bool isPrivate) {
    // detach() splits this name again at the first bar, so a topic may itself contain bars.
    return (isPrivate ? "private|" : "public|") + topic;
}

// A token without a numeric exp counts as unexpired, and one whose exp equals the current second
// has already expired. Channels outlive the moment they were joined, so this is asked again at
// delivery time.
bool expired(const identity::Identity& who) {
    const auto& claims = who.claims();
    return claims.contains("exp") && claims["exp"].is_number() &&
           claims["exp"].get<double>() <= static_cast<double>(identity::nowSeconds());
}

} // namespace

Hub::Hub(const config::Settings& settings, db::Pool& pool, limits::ServerLimits& ledger,
         ConnectionLimits limits)
    : settings_(settings), pool_(pool), ledger_(ledger), limits_(limits), instanceId_(randomId()),
      feed_(settings.dbUri, {kChangesChannel, kBroadcastChannel},
            [this](const std::string& channel, const std::string& payload) {
                onNotification(channel, payload);
            }) {
    // tableInfo() grows this hold by one unit for each additional table it keeps.
    tablesHeld_ = ledger.ledger.hold(ledger.realtimeTables, std::string());
}

// The dispatcher uses the members, so it must be joined before they are destroyed; destroying a
// thread that is still joinable would also end the process.
Hub::~Hub() {
    stop();
}

// Calling it again while the dispatcher runs does nothing. The dispatcher comes up before the feed
// so that the first notification already finds a consumer.
void Hub::start() {
    if (dispatcher_.joinable())
        return;
    // A flag left over from an earlier stop() would make the new thread return at once.
    stopping_ = false;
    dispatcher_ = std::thread([this] { runDispatcher(); });
    feed_.start();
}

// The feed goes first so that notifications stop adding work, then the dispatcher, then the
// connections. Tasks still queued at that point are not run.
void Hub::stop() {
    feed_.stop();
    {
        std::lock_guard lock(tasksMutex_);
        // Set under the mutex so that the dispatcher cannot check the flag, miss the change and
        // then sleep through the notification.
        stopping_ = true;
    }
    tasksReady_.notify_all();
    if (dispatcher_.joinable())
        dispatcher_.join();
    // Works on a copy of the list, so connectionsMutex_ is free if closing a connection leads back
    // to detach().
    for (auto& c : liveConnections())
        c->close();
}

bool Hub::isRealtimeUpgrade(const beast::http::request<beast::http::string_body>& request) {
    if (!beast::websocket::is_upgrade(request))
        return false;
    std::string_view target = request.target();
    // Without a '?' find returns npos and substr keeps the whole target.
    // "/realtime/v1/websocket?vsn=x" is cut to the bare path before the comparison, which also
    // takes one trailing slash.
    auto path = target.substr(0, target.find('?'));
    return path == kEndpoint || path == kEndpoint + "/";
}

// Decides on the calling thread whether the socket becomes a Connection. Identifying the key may
// query the database and the refusal is written synchronously, so the caller waits for both.
void Hub::accept(boost::asio::ip::tcp::socket socket, beast::http::request<beast::http::string_body> request,
                 const std::string& client, std::vector<limits::ResourceLedger::Hold> places) {
    // This view points into the request, so it may not be used once the request has been moved
    // into start() below. The values kept from it are copied into strings.
    std::string_view target = request.target();
    auto q = target.find('?');
    std::string apiKey, vsn;
    if (q != std::string_view::npos) {
        for (const auto& [k, v] : http::parseQuery(target.substr(q + 1))) {
            // When a parameter is repeated, the last value wins.
            if (k == "apikey")
                apiKey = v;
            else if (k == "vsn")
                vsn = v;
        }
    }
    auto version = versionFromQuery(vsn);
    // The public key must be valid before a socket is held open for anyone.
    std::string refusal;
    // The version is tested first, so an unsupported one is refused without any work on the key.
    if (!version)
        refusal = "unsupported protocol version";
    else if (auto identified = identify(apiKey); std::holds_alternative<std::string>(identified))
        refusal = std::get<std::string>(identified);
    if (!refusal.empty()) {
        beast::http::response<beast::http::string_body> response{beast::http::status::forbidden,
                                                                 request.version()};
        response.set(beast::http::field::content_type, "application/json");
        response.body() = json{{"message", refusal}}.dump();
        response.prepare_payload();
        // A refused socket is not reused for another request. Errors from the write and the
        // shutdown are ignored because the client may already have gone and the socket is given up
        // either way.
        response.keep_alive(false);
        beast::error_code ec;
        beast::http::write(socket, response, ec);
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        return;
    }
    // The hub keeps only a weak pointer and this temporary ends with the statement, so from
    // start() on the connection has to keep itself alive.
    std::make_shared<Connection>(std::move(socket), *this, *version, apiKey, limits_, ledger_, client,
                                 std::move(places))
        ->start(std::move(request));
}

// The weak pointer lets a connection end while it is still listed; detach() removes the entry.
void Hub::attach(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(connectionsMutex_);
    connections_[connection->id()] = connection;
}

// The connection leaves the list before its presence is dropped, so the leave messages go to the
// remaining members and not to the one that left. Each lock is released before the next step,
// because the last step takes connectionsMutex_ again.
void Hub::detach(std::uint64_t id) {
    {
        std::lock_guard lock(connectionsMutex_);
        connections_.erase(id);
    }
    {
        std::lock_guard lock(memberChecksMutex_);
        // Keys are (connection, topic) pairs, so this removes the membership answers for all
        // topics of the connection.
        std::erase_if(memberChecks_, [&](const auto& entry) { return entry.first.first == id; });
    }
    // A client gone is a presence left, on every channel it was present on.
    for (const auto& [channel, diff] : presence_.drop(id)) {
        // Undoes scoped(): "private|realtime:a|b" gives a private channel with the topic
        // "realtime:a|b".
        const bool isPrivate = channel.rfind("private|", 0) == 0;
        presenceChanged(channel.substr(channel.find('|') + 1), isPrivate, diff);
    }
}

// Counts entries, which can include a connection that has ended but has not been detached yet.
std::size_t Hub::connectionCount() const {
    std::lock_guard lock(connectionsMutex_);
    return connections_.size();
}

// Returns strong pointers, so callers can send without the lock and a connection that closes
// meanwhile stays a valid object until they finish.
std::vector<std::shared_ptr<Connection>> Hub::liveConnections() const {
    std::vector<std::shared_ptr<Connection>> out;
    std::lock_guard lock(connectionsMutex_);
    for (const auto& [_, weak] : connections_)
        if (auto c = weak.lock())
            out.push_back(std::move(c));
    return out;
}

// Gives either the identity or a message for the client. The token is wrapped in a made-up HTTP
// request so that the identity code written for HTTP requests can judge it.
std::variant<identity::Identity, std::string> Hub::identify(const std::string& token) const {
    if (token.empty())
        return std::string("No API key found in request");
    http::Request request;
    request.headers["authorization"] = "Bearer " + token;
    auto identified = identity::identify(request, settings_);
    if (auto* e = std::get_if<errors::ApiError>(&identified))
        return e->body.value("message", std::string("Invalid token"));
    auto& who = std::get<identity::Identity>(identified);
    // Only this role costs a database round trip; other identities are accepted on the token
    // alone.
    if (who.role == "authenticated") {
        // A signed-out or deleted account's token joins nothing.
        auto live = storage::runAsCaller(pool_, who, {});
        // A lost connection gets a fixed text, while other database errors pass on their own
        // message.
        if (auto* e = std::get_if<db::PgError>(&live))
            return e->connectionLost() ? std::string("Could not connect with the database") : e->message;
    }
    return std::get<identity::Identity>(std::move(identified));
}

// Two results mean trouble and callers must tell them apart: nothing means the database could not
// answer, and an info without columns means there is no such public table. Answers are reused for
// up to 30 seconds, so a changed column or policy can take that long to show.
std::optional<Hub::TableInfo> Hub::tableInfo(const std::string& table) {
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(tablesMutex_);
        auto it = tables_.find(table);
        if (it != tables_.end() && now - it->second.loaded < std::chrono::seconds(30))
            return it->second;
    }
    // Runs without tablesMutex_, so two threads may load the same table at once and the later one
    // overwrites the entry. The results are read by position: columns, row security flag, read
    // policies. A policy without a USING expression reads as "true".
    auto outcome = storage::runAsService(
        pool_, {{"SELECT column_name::text, udt_name::text FROM information_schema.columns "
                 "WHERE table_schema = 'public' AND table_name = $1 ORDER BY ordinal_position",
                 {table}},
                {"SELECT c.relrowsecurity FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                 "WHERE n.nspname = 'public' AND c.relname = $1",
                 {table}},
                {"SELECT permissive = 'PERMISSIVE', array_to_json(roles)::text, coalesce(qual, 'true') FROM "
                 "pg_policies "
                 "WHERE schemaname = 'public' AND tablename = $1 AND cmd IN ('SELECT', 'ALL')",
                 {table}}});
    if (std::holds_alternative<db::PgError>(outcome))
        return std::nullopt;
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    const auto& r = results[0];
    TableInfo info;
    // Taken before the queries ran, so the age of an entry includes the time spent loading it.
    info.loaded = now;
    for (int i = 0; i < r.rows(); ++i)
        info.columns.push_back({r.text(i, 0), r.text(i, 1)});
    info.rowSecurity = results[1].rows() == 1 && results[1].text(0, 0) == "t";
    for (int i = 0; i < results[2].rows(); ++i) {
        ReadPolicy policy;
        policy.permissive = results[2].text(i, 0) == "t";
        auto roles = json::parse(results[2].text(i, 1), nullptr, false);
        if (roles.is_array())
            for (const auto& role : roles)
                if (role.is_string())
                    policy.roles.push_back(role.get<std::string>());
        policy.condition = results[2].text(i, 2);
        info.readPolicies.push_back(std::move(policy));
    }
    // A name that is no table (no columns) is not kept: names a client makes up never fill the cache.
    if (info.columns.empty())
        return info;
    std::lock_guard lock(tablesMutex_);
    // Refreshing a known table needs no new unit. If the ledger allows two tables and A and B are
    // kept, loading C fails to grow, the older of the two is erased and C takes over its unit, so
    // the hold stays at two.
    if (!tables_.contains(table) && !tablesHeld_.grow(1)) {
        if (tables_.empty())
            return info; // no room at all: nothing kept
        // Full: the table loaded longest ago makes room.
        auto oldest = std::min_element(tables_.begin(), tables_.end(), [](const auto& a, const auto& b) {
            return a.second.loaded < b.second.loaded;
        });
        tables_.erase(oldest);
    }
    tables_[table] = info;
    return info;
}

// The id column is required because dispatchChange() finds the changed row again by its id.
std::optional<std::string> Hub::checkTable(const std::string& table) {
    auto info = tableInfo(table);
    if (!info)
        return std::string("the database cannot be reached");
    bool hasId = false;
    for (const auto& c : info->columns)
        hasId = hasId || c.name == "id";
    if (info->columns.empty() || !hasId)
        return "Unable to subscribe to changes of table public." + table;
    return std::nullopt;
}

// Drops the task when the queue is full instead of making the caller wait, so callers cannot count
// on a task being run.
void Hub::enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(tasksMutex_);
        if (tasks_.size() >= kMaxPendingTasks) {
            log::line("Realtime", "change queue full; dropping an event");
            return;
        }
        tasks_.push_back(std::move(task));
    }
    tasksReady_.notify_one();
}

// Tasks run one at a time in the order they were queued, so a slow query delays everything behind
// it.
void Hub::runDispatcher() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(tasksMutex_);
            tasksReady_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            // Tested before the queue, so stopping wins over tasks that are still waiting.
            if (stopping_)
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The task runs outside the lock, so it may enqueue further work itself. An exception
        // leaving the thread function would end the process, so it is logged and the loop goes on.
        try {
            task();
        } catch (const std::exception& e) {
            log::line("Realtime", std::string("event delivery failed: ") + e.what());
        }
    }
}

void Hub::onNotification(const std::string& channel, const std::string& payload) {
    // Parsing without exceptions turns bad text into a discarded value, and such a notification is
    // ignored.
    auto parsed = json::parse(payload, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return;
    if (channel == kChangesChannel) {
        // Handed to the dispatcher because reading the row once per identity can take many
        // queries. The task owns a copy of the JSON.
        enqueue([this, parsed] { dispatchChange(parsed); });
    } else if (channel == kBroadcastChannel) {
        // Another instance's broadcast: deliver to this instance's subscribers.
        if (parsed.value("instance", std::string()) == instanceId_)
            return;
        auto topic = parsed.value("topic", std::string());
        const bool isPrivate = parsed.value("private", false) == true;
        if (topic.empty())
            return;
        // Another instance's diff is applied to the registry before members hear of it, so
        // presenceState() covers all instances. It is delivered but not relayed again, or
        // instances would echo each other without end. Sender 0 stands for no local connection.
        if (parsed.contains("presence")) {
            presence_.apply(scoped(topic, isPrivate), parsed["presence"]);
            deliverToChannel(0, topic, isPrivate, "presence_diff", parsed["presence"], true);
        } else if (parsed.contains("payload")) {
            deliverToChannel(0, topic, isPrivate, "broadcast", parsed["payload"], true);
        }
    }
}

// Picks the interested channels, loads the table's shape, then tests or reads the row once per
// token and sends. A notification lacking its table or id, or with another schema or type, is
// ignored.
void Hub::dispatchChange(const json& change) {
    const auto schema = change.value("schema", std::string());
    const auto table = change.value("table", std::string());
    const auto type = change.value("type", std::string());
    const auto id = change.value("id", std::string());
    if (schema != "public" || table.empty() || id.empty())
        return;
    if (type != "INSERT" && type != "UPDATE" && type != "DELETE")
        return;

    // Holds the connection so that it outlives the database reads that follow.
    struct Target {
        std::shared_ptr<Connection> connection;
        ChannelState channel;
    };
    // This first pass looks at event and table only, so a change nobody listens to costs no query.
    // A binding of "*" on this table takes an insert; one of "UPDATE" with no table takes updates
    // of any table but not the insert. The rest is decided by matches() once the row is known.
    std::vector<Target> targets;
    for (auto& connection : liveConnections()) {
        for (auto& channel : connection->channels()) {
            bool interested = false;
            for (const auto& b : channel.bindings)
                interested = interested || ((b.event == "*" || b.event == type) &&
                                            (b.table.empty() || b.table == "*" || b.table == table));
            if (interested)
                targets.push_back({connection, std::move(channel)});
        }
    }
    if (targets.empty())
        return;

    auto info = tableInfo(table);
    if (!info || info->columns.empty())
        return;
    json columns = json::array();
    // The id arrives as text and is cast to the column's own type in the query, for example uuid
    // or int8.
    std::string idType = "text";
    for (const auto& c : info->columns) {
        columns.push_back({{"name", c.name}, {"type", c.type}});
        if (c.name == "id")
            idType = c.type;
    }
    const json oldKey = {{"id", id}};
    json base = {
        {"schema", schema}, {"table", table},     {"commit_timestamp", change.value("at", std::string())},
        {"type", type},     {"columns", columns}, {"errors", nullptr}};

    // A channel gets one message however many of its bindings match: if those with ids 3 and 5 do,
    // ids is [3, 5]. If none matches the row, nothing is sent.
    auto send = [&](const Target& target, const json& row, const json& data) {
        json ids = json::array();
        for (const auto& b : target.channel.bindings)
            if (matches(b, table, type, row))
                ids.push_back(b.id);
        if (ids.empty())
            return;
        target.connection->deliver(Message{std::nullopt,
                                           std::nullopt,
                                           target.channel.topic,
                                           "postgres_changes",
                                           {{"ids", ids}, {"data", data}}});
    };

    if (type == "DELETE") {
        // The row is gone and cannot be read again: the table's read policies
        // are tested against the old row as each subscriber, and the event
        // carries only the id. Without the old row (too large to notify) no
        // subscriber is told.
        if (!change.contains("old") || !change["old"].is_object())
            return;
        const json& oldRow = change["old"];
        json data = base;
        data["old_record"] = oldKey;
        // One policy test per token: three channels joined with the same token cost one query.
        std::map<std::string, bool> visibleByToken;
        for (const auto& target : targets) {
            const auto& who = *target.channel.identity;
            if (expired(who))
                continue;
            auto found = visibleByToken.find(who.token);
            if (found == visibleByToken.end())
                found = visibleByToken.emplace(who.token, mayReadDeletedRow(who, table, *info, oldRow)).first;
            // Bindings are matched against the full old row, although the data sent holds only its
            // id.
            if (found->second)
                send(target, oldRow, data);
        }
        return;
    }

    // The inner select fixes the columns and their form, and to_jsonb turns that one row into one
    // object.
    const std::string select = "SELECT to_jsonb(r)::text FROM (SELECT " + rowExpression(info->columns) +
                               " FROM public." + db::quoteIdent(table) +
                               " t WHERE t.id = $1::" + db::quoteIdent(idType) + ") r";
    // One read per distinct identity: subscribers with the same token see the same row.
    std::map<std::string, std::optional<json>> rowsByToken;
    for (const auto& target : targets) {
        const auto& who = *target.channel.identity;
        if (expired(who)) {
            target.connection->endChannel(target.channel.topic, "Token has expired");
            continue;
        }
        auto found = rowsByToken.find(who.token);
        if (found == rowsByToken.end()) {
            std::optional<json> row;
            auto outcome = storage::runAsCaller(pool_, who, settings_, {{select, {id}}});
            if (auto* e = std::get_if<db::PgError>(&outcome)) {
                // Leaves before anything is stored for the token, so other channels with the same
                // token ask again and are ended in turn. Any other error is stored as no row, so
                // it is logged once per token.
                if (errors::statusForSqlState(e->sqlstate, true) == 401) {
                    target.connection->endChannel(target.channel.topic, e->message); // the session ended
                    continue;
                }
                log::line("Realtime",
                          "cannot read " + table + " for a subscriber: " + e->sqlstate + " " + e->message);
            } else {
                const auto& r = std::get<std::vector<db::Result>>(outcome).front();
                // No row means that this identity may not read it or that it has gone since;
                // either way the token's subscribers hear nothing.
                if (r.rows() == 1)
                    row = json::parse(r.text(0, 0), nullptr, false);
            }
            found = rowsByToken.emplace(who.token, std::move(row)).first;
        }
        if (!found->second || found->second->is_discarded())
            continue; // not readable by this subscriber
        // The record is the row as it is now, not as it was at the change: after two quick updates
        // both events may carry the second one's values.
        json data = base;
        data["record"] = *found->second;
        if (type == "UPDATE")
            data["old_record"] = oldKey;
        send(target, *found->second, data);
    }
}

// Rebuilds in one query the test that row security would have made while the row existed.
bool Hub::mayReadDeletedRow(const identity::Identity& who, const std::string& table, const TableInfo& info,
                            const json& oldRow) {
    // Answered without a query, as no policy restricts these reads.
    if (who.role == "service_role" || !info.rowSecurity)
        return true;
    // As in PostgreSQL, one permissive policy is enough but every restrictive one must hold.
    std::string permissive, restrictive;
    for (const auto& policy : info.readPolicies) {
        bool applies = false;
        for (const auto& role : policy.roles)
            applies = applies || role == "public" || role == who.role;
        if (!applies)
            continue;
        auto& list = policy.permissive ? permissive : restrictive;
        // Permissive a and b with restrictive c become "(a) OR (b)" and "(c)", and the query then
        // reads WHERE ((a) OR (b)) AND ((c)). The brackets keep an OR inside one condition from
        // spilling into the next.
        list += (list.empty() ? "(" : (policy.permissive ? " OR (" : " AND (")) + policy.condition + ")";
    }
    // Restrictive policies only narrow access, so without a permissive one that applies nothing is
    // readable.
    if (permissive.empty())
        return false;
    // The old row stands in for the table under its own name, so the policies' column references resolve.
    const auto name = db::quoteIdent(table);
    // jsonb_populate_record turns the JSON back into a typed row of the table. The query runs as
    // the caller, so conditions that look at the current user see the subscriber.
    const std::string sql = "SELECT EXISTS (SELECT 1 FROM jsonb_populate_record(NULL::public." + name +
                            ", $1::jsonb) AS " + name + " WHERE (" + permissive + ")" +
                            (restrictive.empty() ? "" : " AND (" + restrictive + ")") + ")";
    auto outcome = storage::runAsCaller(pool_, who, settings_, {{sql, {oldRow.dump()}}});
    // A failed test counts as not readable, so the subscriber is not told of the delete.
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        log::line("Realtime", "cannot test a deleted " + table + " row for a subscriber: " + e->sqlstate +
                                  " " + e->message);
        return false;
    }
    const auto& r = std::get<std::vector<db::Result>>(outcome).front();
    return r.rows() == 1 && r.text(0, 0) == "t";
}

// Asked at joining and again by stillMember() during delivery. Only an authenticated user costs a
// query; the service role passes and other roles are refused without one.
std::optional<std::string> Hub::checkPrivateJoin(const identity::Identity& who, const std::string& topic) {
    const std::string refused = "You do not have permission to join this private channel";
    if (who.role != "authenticated" && who.role != "service_role")
        return refused;
    if (who.role == "service_role")
        return std::nullopt;
    // "realtime:tour:42" becomes "tour:42", cut at the first colon only. Without a colon npos + 1
    // wraps to 0 and the whole topic is kept.
    const auto name = topic.substr(topic.find(':') + 1);
    auto outcome = storage::runAsCaller(pool_, who, settings_,
                                        {{"SELECT tourvane.may_join_private_channel($1)", {name}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        return e->connectionLost() ? std::string("Could not connect with the database") : e->message;
    const auto& r = std::get<std::vector<db::Result>>(outcome).front();
    if (r.rows() == 1 && r.text(0, 0) == "t")
        return std::nullopt;
    return refused;
}

// Local members are served directly and not through the database, so onNotification() skips this
// instance's own message when it comes back.
void Hub::broadcastFrom(std::uint64_t sender, const std::string& topic, bool isPrivate, const json& payload,
                        bool includeSender) {
    deliverToChannel(sender, topic, isPrivate, "broadcast", payload, includeSender);
    relay({{"topic", topic}, {"private", isPrivate}, {"payload", payload}});
}

void Hub::relay(json message) {
    message["instance"] = instanceId_;
    // Invalid UTF-8 is replaced, since dump() would throw on it by default.
    auto text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // Measures the whole serialized message, with topic and instance id, in bytes: 7000 still goes
    // out, 7001 stays local.
    if (text.size() > kMaxRelayedBytes)
        return; // too large for other instances; local subscribers have it
    // Queued so that the sending client does not wait for the database. The outcome is not looked
    // at, so a failed relay goes unreported.
    enqueue([this, text] {
        storage::runAsService(pool_, {{"SELECT pg_notify($1, $2)", {kBroadcastChannel, text}}});
    });
}

// The registry is changed first and returns the difference, which is what members and other
// instances are sent.
void Hub::trackPresence(std::uint64_t connection, const std::string& topic, bool isPrivate,
                        const std::string& key, json meta) {
    presenceChanged(topic, isPrivate,
                    presence_.track(scoped(topic, isPrivate), connection, key, std::move(meta)));
}

void Hub::untrackPresence(std::uint64_t connection, const std::string& topic, bool isPrivate) {
    // No diff means the connection was not present there, so nobody is told.
    if (auto diff = presence_.untrack(scoped(topic, isPrivate), connection))
        presenceChanged(topic, isPrivate, *diff);
}

json Hub::presenceState(const std::string& topic, bool isPrivate) const {
    return presence_.state(scoped(topic, isPrivate));
}

// Expects the registry to be up to date already. The member who caused the change hears it too.
void Hub::presenceChanged(const std::string& topic, bool isPrivate, const json& diff) {
    deliverToChannel(0, topic, isPrivate, "presence_diff", diff, true);
    relay({{"topic", topic}, {"private", isPrivate}, {"presence", diff}});
}

void Hub::deliverToChannel(std::uint64_t sender, const std::string& topic, bool isPrivate,
                           const std::string& event, const json& payload, bool includeSender) {
    if (isPrivate) {
        // Members must be checked against the database first, which is the dispatcher's work. The
        // capture copies topic, event and payload, because the caller's references may be gone
        // when the task runs.
        enqueue([=, this] { deliverToPrivateMembers(sender, topic, event, payload, includeSender); });
        return;
    }
    for (auto& connection : liveConnections()) {
        if (connection->id() == sender && !includeSender)
            continue;
        for (const auto& channel : connection->channels()) {
            // Comparing isPrivate as well keeps a public and a private channel of the same name
            // apart.
            if (channel.topic == topic && channel.isPrivate == isPrivate)
                connection->deliver(Message{std::nullopt, std::nullopt, topic, event, payload});
        }
    }
}

void Hub::deliverToPrivateMembers(std::uint64_t sender, const std::string& topic, const std::string& event,
                                  const json& payload, bool includeSender) {
    // Read once per message: while it is unchanged, earlier answers hold and even a large channel
    // costs a single query. If the read fails it stays empty, and each member is asked anew.
    std::optional<std::string> epoch;
    auto read =
        storage::runAsService(pool_, {{"SELECT epoch::text FROM tourvane_internal.access_epoch", {}}});
    if (auto* results = std::get_if<std::vector<db::Result>>(&read); results && results->front().rows() == 1)
        epoch = results->front().text(0, 0);
    // Collected before anything is sent, so the sender can be checked ahead of the first delivery.
    std::vector<std::pair<std::shared_ptr<Connection>, ChannelState>> members;
    for (auto& connection : liveConnections())
        for (auto& channel : connection->channels())
            if (channel.topic == topic && channel.isPrivate)
                members.emplace_back(connection, std::move(channel));
    // A sender who no longer reads the record says nothing to anyone.
    for (const auto& [connection, channel] : members)
        if (sender != 0 && connection->id() == sender && !stillMember(connection, channel, epoch))
            return;
    for (const auto& [connection, channel] : members) {
        if (connection->id() == sender && !includeSender)
            continue;
        if (stillMember(connection, channel, epoch))
            connection->deliver(Message{std::nullopt, std::nullopt, topic, event, payload});
    }
}

// Besides answering, it ends the channel of a member who has lost access, so callers only need to
// skip that member.
bool Hub::stillMember(const std::shared_ptr<Connection>& connection, const ChannelState& channel,
                      const std::optional<std::string>& epoch) {
    const auto key = std::make_pair(connection->id(), channel.topic);
    // Comes before the cached answer because a token expires with time, which leaves the epoch
    // unchanged.
    if (expired(*channel.identity)) {
        connection->endChannel(channel.topic, "Token has expired");
        return false;
    }
    {
        std::lock_guard lock(memberChecksMutex_);
        auto found = memberChecks_.find(key);
        // An answer stored at epoch "12" holds while the epoch is "12"; at "13" the member is
        // asked again.
        if (epoch && found != memberChecks_.end() && found->second.epoch == *epoch)
            return found->second.allowed;
    }
    const auto refused = checkPrivateJoin(*channel.identity, channel.topic);
    if (epoch) {
        std::lock_guard lock(memberChecksMutex_);
        // Stored under the epoch read before the check. If access changes in between, the next
        // message sees a newer epoch and asks again.
        memberChecks_[key] = MemberCheck{*epoch, !refused};
    }
    if (refused)
        connection->endChannel(channel.topic, *refused);
    return !refused;
}

} // namespace tv::realtime
