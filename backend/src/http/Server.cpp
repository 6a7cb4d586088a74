#include "http/Server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "http/CanonicalPath.h"
#include "http/ClientAddress.h"
#include "http/Cors.h"
#include "log/Events.h"

namespace tv::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// A request body written to a BodyFile as it arrives: the parser hands each
// piece of the body to the file and keeps none of it.
struct FileBody {
    struct value_type {
        std::shared_ptr<BodyFile> file;
    };
    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(bhttp::header<isRequest, Fields>&, value_type& body) : body_(body) {}
        void init(const boost::optional<std::uint64_t>&, beast::error_code& ec) { ec = {}; }
        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, beast::error_code& ec) {
            std::size_t taken = 0;
            for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers);
                 ++it) {
                asio::const_buffer piece = *it;
                if (!body_.file->append(static_cast<const char*>(piece.data()), piece.size())) {
                    ec = boost::system::errc::make_error_code(boost::system::errc::no_space_on_device);
                    return taken;
                }
                taken += piece.size();
            }
            ec = {};
            return taken;
        }
        void finish(beast::error_code& ec) { ec = {}; }

    private:
        value_type& body_;
    };
};

// The longest header field name or value the HTTP library holds (it keeps
// their lengths in 16 bits, two bytes of them its own), and the fields one
// request may carry.
constexpr std::size_t kMaxFieldBytes = std::numeric_limits<std::uint16_t>::max() - 2;
constexpr std::size_t kMaxFields = 1000;

// A request parser that refuses a field the library cannot hold (it would
// throw) and more fields than a request needs, as a header too large, before
// the library stores them: in the header and in a chunked body's trailer.
template <class Body> class GuardedParser : public bhttp::request_parser<Body> {
public:
    GuardedParser() = default;
    // The parser of the same request going on with another body type.
    template <class Other>
    explicit GuardedParser(GuardedParser<Other>&& other)
        : bhttp::request_parser<Body>(std::move(static_cast<bhttp::request_parser<Other>&>(other))),
          fields_(other.fields()) {}
    std::size_t fields() const { return fields_; }

private:
    void on_field_impl(bhttp::field name, beast::string_view nameString, beast::string_view value,
                       beast::error_code& ec) override {
        if (nameString.size() > kMaxFieldBytes || value.size() > kMaxFieldBytes || ++fields_ > kMaxFields) {
            ec = bhttp::error::header_limit;
            return;
        }
        this->get().insert(name, nameString, value);
    }

    std::size_t fields_ = 0;
};

// The request as the router sees it; the body is moved out of `in` (not
// copied) when `takeBody`, else left out (a request head).
template <class Body> Request toRequest(bhttp::request<Body>& in, const std::string& remote, bool takeBody) {
    Request r;
    r.method = std::string(in.method_string());
    r.target = std::string(in.target());
    auto q = r.target.find('?');
    r.path = canonicalPath(r.target.substr(0, q)).value_or(std::string());
    if (q != std::string::npos)
        r.query = r.target.substr(q + 1);
    for (const auto& field : in) {
        std::string name(field.name_string());
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto [it, inserted] = r.headers.emplace(name, std::string(field.value()));
        if (!inserted)
            it->second += ", " + std::string(field.value());
    }
    if constexpr (std::is_same_v<Body, FileBody>) {
        if (takeBody)
            r.bodyFile = std::move(in.body().file);
    } else if (takeBody) {
        r.body = std::move(in.body());
    }
    r.remoteAddress = remote;
    return r;
}

struct Extensions {
    std::optional<Server::UpgradeHandler> upgrade;
    Server::HeadCheck beforeBody;
    std::vector<std::pair<std::string, std::size_t>> bodyLimits;
    std::string bodyFolder; // where large bodies on those routes go; empty: memory
    // Where an upgraded socket goes on: a strand of the worker io_context.
    std::function<tcp::socket::executor_type()> asyncExecutor;
};

// What a connection is doing; the ones not being handled may be dropped for
// a newcomer when the connection places run short.
enum class Phase : int {
    Idle,      // waiting for the next request on a kept connection
    Header,    // reading a request's header
    Body,      // reading a request's body
    Handling,  // the router runs the request
    Answering, // writing the answer (or an early answer's linger)
};

// The open connections and their deadlines. A connection's own thread blocks
// in its reads and writes; one watchdog thread shuts down the sockets whose
// deadline passed (an idle keep-alive connection, a client that stopped
// sending or reading), which ends the blocked call.
class Connections {
public:
    using Clock = std::chrono::steady_clock;
    // The deadline and phase are the connection's own to set, without the
    // list's lock (a few times a request); the watchdog and admission read
    // them under the lock.
    struct Entry {
        explicit Entry(tcp::socket* s) : socket(s) {}
        tcp::socket* socket;
        std::atomic<Clock::rep> deadline{Clock::time_point::max().time_since_epoch().count()};
        std::atomic<int> phase{static_cast<int>(Phase::Header)};
        std::atomic<Clock::rep> since{Clock::now().time_since_epoch().count()}; // the phase's start
        std::string client;   // the client it counts against; empty: none yet
        bool dropped = false; // shut down to make room; leaving
    };
    using Handle = std::list<Entry>::iterator;

    // A connection joins unless the server is stopping or its client (when
    // given) holds `perClient` (0: no cap). When `limit` connections are
    // open, the idlest or slowest one that is not being handled is dropped to
    // make room; with none such the newcomer is refused.
    std::variant<Handle, const char*> add(tcp::socket* socket, std::size_t limit, const std::string& client,
                                          std::size_t perClient) {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return "the server is stopping";
        if (!client.empty() && perClient > 0 && perClient_[client] >= perClient)
            return "too many open connections from one client";
        if (entries_.size() - dropped_ >= limit && !dropOne())
            return "too many open connections";
        entries_.emplace_back(socket);
        auto handle = std::prev(entries_.end());
        count(handle, client);
        return handle;
    }
    // Counts a connection that came through a trusted proxy against the
    // client its request names; false when that client holds its cap.
    bool claim(Handle handle, const std::string& client, std::size_t perClient) {
        std::lock_guard lock(mutex_);
        if (!handle->client.empty() || client.empty())
            return true;
        if (perClient > 0 && perClient_[client] >= perClient)
            return false;
        count(handle, client);
        return true;
    }
    void remove(Handle handle) {
        std::lock_guard lock(mutex_);
        if (!handle->client.empty()) {
            auto it = perClient_.find(handle->client);
            if (--it->second == 0)
                perClient_.erase(it);
        }
        if (handle->dropped)
            --dropped_;
        entries_.erase(handle);
        if (entries_.empty())
            drained_.notify_all();
    }
    void setDeadline(Handle handle, Clock::time_point deadline) {
        handle->deadline.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
    }
    void setPhase(Handle handle, Phase phase) {
        handle->since.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        handle->phase.store(static_cast<int>(phase), std::memory_order_relaxed);
    }
    // Shuts down the sockets past their deadline; every socket when stopping.
    void expire(bool all) {
        std::lock_guard lock(mutex_);
        auto now = Clock::now().time_since_epoch().count();
        for (auto& entry : entries_) {
            if (all || entry.deadline.load(std::memory_order_relaxed) <= now) {
                beast::error_code ec;
                entry.socket->shutdown(tcp::socket::shutdown_both, ec);
                entry.deadline.store(Clock::time_point::max().time_since_epoch().count(),
                                     std::memory_order_relaxed);
            }
        }
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        expire(true);
    }
    void waitUntilDrained() {
        std::unique_lock lock(mutex_);
        drained_.wait(lock, [this] { return entries_.empty(); });
    }

private:
    void count(Handle handle, const std::string& client) {
        if (client.empty())
            return;
        handle->client = client;
        ++perClient_[client];
    }

    // Drops the connection that is waiting for a next request the longest,
    // else the one reading a request the longest, else the one whose answer
    // has been written the longest; never one being handled. Under the lock.
    bool dropOne() {
        auto rank = [](int phase) {
            switch (static_cast<Phase>(phase)) {
            case Phase::Idle:
                return 0;
            case Phase::Header:
            case Phase::Body:
                return 1;
            case Phase::Answering:
                return 2;
            case Phase::Handling:
                break;
            }
            return -1;
        };
        Entry* victim = nullptr;
        int victimRank = 0;
        Clock::rep victimSince = 0;
        for (auto& entry : entries_) {
            int r = rank(entry.phase.load(std::memory_order_relaxed));
            auto since = entry.since.load(std::memory_order_relaxed);
            if (entry.dropped || r < 0)
                continue;
            if (!victim || r < victimRank || (r == victimRank && since < victimSince)) {
                victim = &entry;
                victimRank = r;
                victimSince = since;
            }
        }
        if (!victim)
            return false;
        beast::error_code ec;
        victim->socket->shutdown(tcp::socket::shutdown_both, ec);
        victim->dropped = true;
        ++dropped_;
        log::server(std::string("connection places short: ") +
                    (victimRank == 0   ? "an idle"
                     : victimRank == 1 ? "a slow sending"
                                       : "a slow reading") +
                    " connection dropped for a new one");
        return true;
    }

    std::mutex mutex_;
    std::condition_variable drained_;
    std::list<Entry> entries_;
    std::unordered_map<std::string, std::size_t> perClient_;
    std::size_t dropped_ = 0; // entries shut down to make room, not yet gone
    bool stopping_ = false;
};

// The memory (or, for bodies in files, the disk) that request bodies being
// read or handled may take together. A body holds the bytes that have
// arrived of it (never what it only declares) until its request is done;
// one client address holds at most a quarter of the budget, except with its
// only body. A body alone in flight may always grow, so every route's
// largest body still fits.
class BodyBudget {
public:
    explicit BodyBudget(std::size_t limit) : limit_(limit), share_(limit / 4) {}
    // Adds `bytes` to a body of `client` that holds `held`; false when the
    // budget or the client's share cannot give them.
    bool grow(const std::string& client, std::size_t held, std::size_t bytes) {
        std::lock_guard lock(mutex_);
        auto& ofClient = perClient_[client];
        bool alone = inFlight_ == held;
        bool clientsOnly = ofClient == held;
        if (limit_ > 0 && !alone &&
            (inFlight_ + bytes > limit_ || (!clientsOnly && ofClient + bytes > share_))) {
            if (ofClient == 0)
                perClient_.erase(client);
            return false;
        }
        inFlight_ += bytes;
        ofClient += bytes;
        return true;
    }
    void release(const std::string& client, std::size_t bytes) {
        std::lock_guard lock(mutex_);
        inFlight_ -= bytes;
        auto it = perClient_.find(client);
        if (it != perClient_.end() && (it->second -= bytes) == 0)
            perClient_.erase(it);
    }

private:
    std::mutex mutex_;
    std::size_t limit_;
    std::size_t share_;
    std::size_t inFlight_ = 0;
    std::unordered_map<std::string, std::size_t> perClient_;
};

// What one request's body holds of a budget, given back when the request is
// done with.
class BodyHold {
public:
    BodyHold(BodyBudget& budget, std::string client) : budget_(budget), client_(std::move(client)) {}
    BodyHold(const BodyHold&) = delete;
    BodyHold& operator=(const BodyHold&) = delete;
    ~BodyHold() {
        if (bytes_ > 0)
            budget_.release(client_, bytes_);
    }
    bool grow(std::size_t bytes) {
        if (bytes == 0 || !budget_.grow(client_, bytes_, bytes))
            return bytes == 0;
        bytes_ += bytes;
        return true;
    }

private:
    BodyBudget& budget_;
    std::string client_;
    std::size_t bytes_ = 0;
};

// One connection served on a thread of its own: read a request, run it through
// the router, write the answer, and again while the client keeps the
// connection. The request is handled on the thread that read it and the answer
// written by the same thread, so no other thread is woken for any step; a
// request that waits long (a model provider's answer, an upload) or a client
// that reads slowly holds up only its own connection.
class Session {
public:
    Session(tcp::socket socket, const Router& router, const config::Settings& settings,
            const Extensions& extensions, Connections& connections, BodyBudget& bodies, BodyBudget& bodyFiles)
        : place_(connections), socket_(std::move(socket)), router_(router), settings_(settings),
          extensions_(extensions), bodies_(bodies), bodyFiles_(bodyFiles) {
        beast::error_code ec;
        auto endpoint = socket_.remote_endpoint(ec);
        if (!ec)
            remote_ = endpoint.address().to_string();
        socket_.set_option(tcp::no_delay(true), ec);
    }

    // Joins the open connections; the reason when the server takes no more
    // (of all, or of this client). A trusted proxy's connections count
    // against the client each request names instead (see claim()).
    std::optional<std::string> enter(std::size_t limit) {
        auto peer = plainAddress(remote_);
        viaProxy_ = trusted(peer, settings_.trustedProxies);
        auto added = place_.connections.add(&socket_, limit, viaProxy_ ? std::string() : peer,
                                            static_cast<std::size_t>(settings_.connectionsPerClient));
        if (auto* reason = std::get_if<const char*>(&added))
            return std::string(*reason) + " (" + peer + ")";
        place_.handle = std::get<Connections::Handle>(added);
        return std::nullopt;
    }

    // Serves the connection until it closes. Whatever fails on the way ends
    // this connection alone: it is answered where no answer has begun, and
    // closed.
    void serve() {
        try {
            run();
        } catch (const std::length_error& e) {
            failed(e.what(), 431);
        } catch (const std::exception& e) {
            failed(e.what(), 0);
        } catch (...) {
            failed("an unknown exception", 0);
        }
    }

private:
    static constexpr int kIdleSeconds = 120;
    // After an answer given without reading the body, the client's further
    // bytes (the body it goes on sending, up to a given count; else this
    // many) are read and dropped for a while, so that it reads the answer
    // instead of a reset connection. Nothing of them is kept.
    static constexpr std::size_t kLingerBytes = 64 * 1024;
    static constexpr int kLingerSeconds = 2;
    // The most a body's read takes from the socket at once.
    static constexpr std::size_t kReadBytes = 64 * 1024;

    void run() {
        for (bool first = true;; first = false) {
            GuardedParser<bhttp::string_body> parser;
            parser.header_limit(static_cast<std::uint32_t>(
                std::min<std::size_t>(settings_.maxHeaderBytes, std::numeric_limits<std::uint32_t>::max())));
            // The header first: the body limit depends on the route. The
            // parser checks a declared length against its limit while reading
            // the header, so it starts with the largest limit and the route's
            // own is applied once the target is known.
            std::size_t largest = settings_.maxBodyBytes;
            for (const auto& limit : extensions_.bodyLimits)
                largest = std::max(largest, limit.second);
            parser.body_limit(largest);
            beast::error_code ec;
            // Between requests a connection may wait idle for the next one;
            // once that begins (and on a new connection at once), its header
            // must arrive within the header allowance.
            if (!first && buffer_.size() == 0) {
                enterPhase(Phase::Idle, kIdleSeconds);
                socket_.wait(tcp::socket::wait_read, ec);
            }
            enterPhase(Phase::Header, settings_.headerReadSeconds);
            if (!ec)
                bhttp::read_header(socket_, buffer_, parser, ec);
            std::optional<BodyHold> held;
            std::optional<GuardedParser<FileBody>> spooled; // the parser once the body goes to a file
            std::size_t lingerBytes = kLingerBytes;
            if (!ec) {
                std::size_t limit = settings_.maxBodyBytes;
                bool uploadRoute = false;
                auto target = parser.get().target();
                for (const auto& [prefix, bytes] : extensions_.bodyLimits)
                    if (target.substr(0, prefix.size()) == prefix) {
                        limit = std::max(limit, bytes);
                        uploadRoute = true;
                    }
                auto declared = parser.content_length();
                bool hasBody = parser.chunked() || (declared && *declared > 0);
                bool toFile = hasBody && uploadRoute && !extensions_.bodyFolder.empty() &&
                              (!declared || *declared > settings_.bodyFileBytes);
                const Request head = toRequest(parser.get(), remote_, false);
                // What is dropped unread after an early answer: what the
                // client said it sends, within the route's limit.
                std::size_t unread = std::min(declared.value_or(limit), limit);
                if (viaProxy_ && !claimed(head))
                    return answerUnread(retryLater(head, 429, "Too many open connections"), unread);
                if (declared && *declared > limit) {
                    ec = bhttp::error::body_limit;
                    lingerBytes = *declared; // within the linger time
                } else if (auto refused = hasBody ? checkBeforeBody(head) : std::nullopt) {
                    return answerUnread(std::move(*refused), unread);
                } else if (hasBody) {
                    held.emplace(toFile ? bodyFiles_ : bodies_,
                                 clientAddress(head, settings_.trustedProxies));
                    if (toFile) {
                        auto file = BodyFile::create(extensions_.bodyFolder);
                        if (auto* problem = std::get_if<std::string>(&file)) {
                            log::server(*problem + ": one request refused");
                            return answerUnread(
                                retryLater(head, 503, "The server cannot take request bodies now"), unread);
                        }
                        spooled.emplace(std::move(parser));
                        spooled->get().body().file = std::get<std::shared_ptr<BodyFile>>(std::move(file));
                        spooled->body_limit(limit);
                        readBody(*spooled, *held, ec);
                    } else {
                        parser.body_limit(limit);
                        readBody(parser, *held, ec);
                    }
                    if (ec == boost::system::errc::not_enough_memory) {
                        log::server(std::string("request bodies in flight at their limit of ") +
                                    (toFile ? "disk" : "memory") + ": one request refused");
                        return answerUnread(
                            retryLater(head, 503, "The server is receiving too many request bodies"), unread);
                    }
                }
            }
            if (ec == bhttp::error::end_of_stream || ec == asio::error::connection_reset ||
                ec == asio::error::eof || ec == asio::error::shut_down || ec == asio::error::bad_descriptor ||
                ec == asio::error::operation_aborted) {
                return close();
            }
            if (ec == boost::system::errc::no_space_on_device) {
                log::server("cannot write a request body to its file: one request refused");
                return answerUnread(errorResponse(errors::restError(
                                        507, "PGRST000", "The server cannot store the request body now")),
                                    lingerBytes);
            }
            if (ec)
                return answerUnread(refusal(ec == bhttp::error::header_limit ? 431
                                            : ec == bhttp::error::body_limit ? 413
                                                                             : 400),
                                    lingerBytes);
            if (!spooled && extensions_.upgrade && beast::websocket::is_upgrade(parser.get()) &&
                extensions_.upgrade->wants(parser.get())) {
                place_.connections.remove(*place_.handle); // the socket is the realtime hub's from here
                place_.handle.reset();
                upgraded_ = true;
                extensions_.upgrade->take(toWorkers(), parser.release());
                return;
            }
            bool keepAlive = spooled ? spooled->get().keep_alive() : parser.get().keep_alive();
            bool head = !spooled && parser.get().method() == bhttp::verb::head;
            enterPhase(Phase::Handling, 0); // the handler's own time is not bounded here
            // The request (and with it a body's file) is gone before the answer is written.
            Response response = router_.dispatch(spooled ? toRequest(spooled->get(), remote_, true)
                                                         : toRequest(parser.get(), remote_, true));
            if (!write(std::move(response), keepAlive, head) || !keepAlive)
                return close();
        }
    }

    // Oversized or malformed requests get a plain answer instead of a dropped connection.
    static Response refusal(int status) {
        return errorResponse(errors::restError(status, "PGRST000",
                                               status == 431   ? "Request header fields too large"
                                               : status == 413 ? "Payload too large"
                                               : status == 400 ? "Bad request"
                                                               : "Internal server error"));
    }

    // The end of a connection on which something failed unexpectedly: the
    // answer a request still waits for (431 for a field too large, 400 for
    // a request that could not be read, else 500), then the close.
    void failed(const std::string& what, int status) {
        log::server("a connection failed (" + what + "): it is closed");
        if (upgraded_ || !place_.handle)
            return;
        try {
            if (!answerStarted_) {
                bool reading = phase_ == Phase::Idle || phase_ == Phase::Header || phase_ == Phase::Body;
                answerUnread(refusal(reading ? (status ? status : 400) : 500), kLingerBytes);
            } else {
                close();
            }
        } catch (...) {
            close();
        }
    }

    // A connection from a trusted proxy counts against the client its first
    // request names; false when that client holds its cap.
    bool claimed(const Request& head) {
        if (claimed_)
            return true;
        auto client = clientAddress(head, settings_.trustedProxies);
        claimed_ = place_.connections.claim(*place_.handle, client,
                                            static_cast<std::size_t>(settings_.connectionsPerClient));
        if (!claimed_)
            log::server("too many open connections from one client (" + client + "): one request refused");
        return claimed_;
    }

    // Reads the rest of the body into the parser, holding each piece's bytes
    // of the budget as they arrive (not_enough_memory when it gives no
    // more). The body may pause at most the idle allowance, must arrive whole
    // within its time and, past its first idle allowance, at the least rate;
    // else the watchdog ends the read and the connection is dropped.
    template <class Parser> void readBody(Parser& parser, BodyHold& held, beast::error_code& ec) {
        using Clock = std::chrono::steady_clock;
        enterPhase(Phase::Body, settings_.bodyIdleSeconds);
        const auto started = Clock::now();
        const auto whole = started + std::chrono::seconds(settings_.bodyReadSeconds);
        const auto idle = std::chrono::seconds(settings_.bodyIdleSeconds);
        const auto rate = static_cast<std::size_t>(settings_.bodyMinBytesPerSecond);
        std::size_t arrived = buffer_.size(); // what came with the header counts as arrived
        if (!held.grow(buffer_.size())) {
            ec = boost::system::errc::make_error_code(boost::system::errc::not_enough_memory);
            return;
        }
        parser.eager(true);
        while (!parser.is_done()) {
            if (buffer_.size() > 0) {
                auto used = parser.put(buffer_.data(), ec);
                buffer_.consume(used);
                if (ec == bhttp::error::need_more)
                    ec = {};
                if (ec || parser.is_done())
                    return;
                if (used > 0 && buffer_.size() > 0)
                    continue;
            }
            auto deadline = std::min(Clock::now() + idle, whole);
            if (rate > 0)
                deadline =
                    std::min(deadline, started + idle + std::chrono::milliseconds(arrived * 1000 / rate));
            place_.connections.setDeadline(*place_.handle, deadline);
            std::size_t got = socket_.read_some(buffer_.prepare(kReadBytes), ec);
            buffer_.commit(got);
            arrived += got;
            if (ec && Clock::now() >= deadline) {
                log::server(Clock::now() >= whole
                                ? "a request body took too long: its connection is dropped"
                                : "a request body came too slowly: its connection is dropped");
                ec = asio::error::shut_down;
                return;
            }
            if (ec == asio::error::eof) {
                ec = {};
                parser.put_eof(ec);
                if (!ec)
                    ec = bhttp::error::partial_message;
                return;
            }
            if (ec)
                return;
            if (!held.grow(got)) {
                ec = boost::system::errc::make_error_code(boost::system::errc::not_enough_memory);
                return;
            }
        }
    }

    // The server's own answer to a request's head before its body is read.
    std::optional<Response> checkBeforeBody(const Request& head) {
        if (!extensions_.beforeBody)
            return std::nullopt;
        return extensions_.beforeBody(head);
    }

    // An answer of the listener's own that says when to try again.
    Response retryLater(const Request& head, int status, const std::string& message) {
        Response r = errorResponse(errors::restError(status, "PGRST000", message));
        r.set("Retry-After", "1");
        addCorsHeaders(head, r, settings_.allowedOrigins);
        return r;
    }

    void answerUnread(Response response, std::size_t lingerBytes) {
        write(std::move(response), false, false);
        close();
        enterPhase(Phase::Answering, kLingerSeconds);
        std::array<char, 16 * 1024> sink;
        std::size_t dropped = 0;
        beast::error_code ec;
        while (!ec && dropped < lingerBytes)
            dropped += socket_.read_some(asio::buffer(sink), ec);
    }

    // Begins what the connection does next; the time it may take (0: unbounded).
    void enterPhase(Phase phase, int seconds) {
        phase_ = phase;
        place_.connections.setPhase(*place_.handle, phase);
        place_.connections.setDeadline(
            *place_.handle, seconds > 0 ? std::chrono::steady_clock::now() + std::chrono::seconds(seconds)
                                        : std::chrono::steady_clock::time_point::max());
    }

    bool write(Response response, bool keepAlive, bool head) {
        bhttp::response<bhttp::string_body> out;
        out.result(static_cast<unsigned>(response.status));
        out.version(11);
        for (const auto& [name, value] : response.headers)
            out.insert(name, value);
        out.body() = std::move(response.body);
        out.keep_alive(keepAlive);
        out.prepare_payload();
        if (head)
            out.body().clear(); // Content-Length stays that of the full answer
        bhttp::response_serializer<bhttp::string_body> serializer(out);
        if (head)
            serializer.split(true);
        beast::error_code ec;
        enterPhase(Phase::Answering, kIdleSeconds);
        answerStarted_ = true;
        if (head)
            bhttp::write_header(socket_, serializer, ec);
        else
            bhttp::write(socket_, serializer, ec);
        answerStarted_ = false; // the next request's answer has not begun
        return !ec;
    }

    void close() {
        beast::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_send, ec);
    }

    // The connection's descriptor moved onto a worker strand, whose threads
    // run its asynchronous operations from here on.
    tcp::socket toWorkers() {
        tcp::socket moved(extensions_.asyncExecutor());
        auto protocol = socket_.local_endpoint().protocol();
        moved.assign(protocol, socket_.release());
        return moved;
    }

    // A connection's place among the open ones, given up last: after the socket
    // (bound to the server's io_context) and everything else of the session are
    // gone, so a server waiting for its connections to drain never goes away
    // under a session still being destroyed.
    struct Place {
        Connections& connections;
        std::optional<Connections::Handle> handle;
        explicit Place(Connections& c) : connections(c) {}
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place() {
            if (handle)
                connections.remove(*handle);
        }
    };

    Place place_; // first: destroyed last
    tcp::socket socket_;
    beast::flat_buffer buffer_; // unbounded: the parser's header and body limits apply
    const Router& router_;
    const config::Settings& settings_;
    const Extensions& extensions_;
    BodyBudget& bodies_;
    BodyBudget& bodyFiles_;
    std::string remote_;
    bool viaProxy_ = false;
    bool claimed_ = false;
    Phase phase_ = Phase::Header;
    bool answerStarted_ = false; // bytes of an answer may be on their way
    bool upgraded_ = false;      // the socket is the realtime hub's
};

} // namespace

// Connections are served on threads of their own (Session). The worker
// io_context, run by settings.threads threads, carries what stays
// asynchronous: realtime sockets (each on a strand of its own, so its handlers
// run one at a time) and the timers of other components. Accepted sockets
// belong to an io_context no thread runs: Asio registers every socket with
// its context's epoll set, and on the workers' set each request's bytes would
// wake a worker thread (which finds nothing to do) besides the connection's
// own, blocked in its read.
struct Server::Impl {
    // The connections held at once (each holds a thread); a new one beyond makes room by
    // dropping an idle or slow one, or is closed at once (Connections::add).
    static constexpr std::size_t kMaxConnections = 4096;

    const config::Settings& settings;
    const Router& router;
    // The sessions' sockets, used with blocking calls only: never run. Declared before the
    // acceptor's context, so that it outlives the accept still pending there when the server
    // stops (destroying that operation moves a socket of this context).
    asio::io_context blockingSockets{1};
    asio::io_context workers;
    asio::io_context acceptorContext{1};
    tcp::acceptor acceptor{acceptorContext};
    asio::signal_set signals{acceptorContext, SIGINT, SIGTERM};
    asio::steady_timer watchdog{acceptorContext};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    Extensions extensions;
    Connections connections;
    BodyBudget bodies;
    BodyBudget bodyFiles;

    Impl(const config::Settings& s, const Router& r)
        : settings(s), router(r), workers(s.threads), guard(asio::make_work_guard(workers)),
          bodies(s.bodyMemoryBytes), bodyFiles(s.bodyDiskBytes) {
        extensions.asyncExecutor = [this] { return tcp::socket::executor_type(asio::make_strand(workers)); };
    }

    void accept() {
        acceptor.async_accept(blockingSockets, [this](beast::error_code ec, tcp::socket socket) {
            if (!ec)
                serve(std::move(socket));
            if (acceptor.is_open())
                accept();
        });
    }

    void serve(tcp::socket socket) {
        auto session = std::make_unique<Session>(std::move(socket), router, settings, extensions, connections,
                                                 bodies, bodyFiles);
        if (auto refused = session->enter(kMaxConnections)) {
            log::server(*refused + ": one connection refused");
            return;
        }
        try {
            std::thread([session = std::move(session)]() mutable { session->serve(); }).detach();
        } catch (const std::system_error& e) {
            // No thread to be had (the system's limit): this connection is closed.
            log::server(std::string("cannot start a connection's thread: ") + e.what());
        }
    }

    void watch() {
        watchdog.expires_after(std::chrono::seconds(1));
        watchdog.async_wait([this](beast::error_code ec) {
            if (ec)
                return;
            connections.expire(false);
            watch();
        });
    }
};

namespace {
// Runs an io_context's handlers until it stops; a handler that throws is
// logged and the thread goes on with the next, so no failure of one
// connection ends the server.
void runCatching(asio::io_context& context, const char* who) {
    for (;;) {
        try {
            context.run();
            return;
        } catch (const std::exception& e) {
            log::server(std::string("unexpected failure in ") + who + ": " + e.what());
        } catch (...) {
            log::server(std::string("unexpected failure in ") + who);
        }
    }
}
} // namespace

Server::Server(const config::Settings& settings, const Router& router)
    : impl_(std::make_unique<Impl>(settings, router)) {
}
Server::~Server() = default;

void Server::onUpgrade(UpgradeHandler handler) {
    impl_->extensions.upgrade = std::move(handler);
}

void Server::checkBeforeBody(HeadCheck check) {
    impl_->extensions.beforeBody = std::move(check);
}

void Server::allowLargerBodies(std::string prefix, std::size_t bytes) {
    impl_->extensions.bodyLimits.emplace_back(std::move(prefix), bytes);
}

void Server::keepLargeBodiesIn(std::string folder) {
    impl_->extensions.bodyFolder = std::move(folder);
}

bool Server::listen() {
    beast::error_code ec;
    auto address = asio::ip::make_address(impl_->settings.host, ec);
    if (ec) {
        log::server("invalid listen address " + impl_->settings.host);
        return false;
    }
    tcp::endpoint endpoint(address, static_cast<unsigned short>(impl_->settings.port));
    impl_->acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        impl_->acceptor.bind(endpoint, ec);
    if (!ec)
        impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        log::server("cannot listen on " + impl_->settings.host + ":" + std::to_string(impl_->settings.port) +
                    ": " + ec.message());
        return false;
    }
    log::server("listening on http://" + impl_->settings.host + ":" + std::to_string(impl_->settings.port));
    return true;
}

void Server::run() {
    impl_->signals.async_wait([this](beast::error_code, int) {
        log::server("stopping");
        stop();
    });
    impl_->accept();
    impl_->watch();
    std::vector<std::thread> threads;
    for (int i = 0; i < impl_->settings.threads; ++i)
        threads.emplace_back([this] { runCatching(impl_->workers, "a worker"); });
    runCatching(impl_->acceptorContext, "the listener");
    // Every connection's socket is shut down; their threads end after the
    // request they may be serving.
    impl_->connections.waitUntilDrained();
    for (auto& t : threads)
        t.join();
}

void Server::stop() {
    beast::error_code ec;
    impl_->acceptor.close(ec);
    impl_->connections.stop();
    impl_->acceptorContext.stop();
    impl_->guard.reset();
    impl_->workers.stop();
}

} // namespace tv::http
