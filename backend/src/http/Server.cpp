#include "http/Server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "http/Url.h"
#include "log/Events.h"

namespace tv::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

Request toRequest(const bhttp::request<bhttp::string_body>& in, const std::string& remote) {
    Request r;
    r.method = std::string(in.method_string());
    r.target = std::string(in.target());
    auto q = r.target.find('?');
    r.path = percentDecode(r.target.substr(0, q), false);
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
    r.body = in.body();
    r.remoteAddress = remote;
    return r;
}

struct Extensions {
    std::optional<Server::UpgradeHandler> upgrade;
    std::vector<std::pair<std::string, std::size_t>> bodyLimits;
    // Where an upgraded socket goes on: a strand of the worker io_context.
    std::function<tcp::socket::executor_type()> asyncExecutor;
};

// The open connections and their deadlines. A connection's own thread blocks
// in its reads and writes; one watchdog thread shuts down the sockets whose
// deadline passed (an idle keep-alive connection, a client that stopped
// sending or reading), which ends the blocked call.
class Connections {
public:
    using Clock = std::chrono::steady_clock;
    // The deadline is the connection's own to set, without the list's lock
    // (three times a request); the watchdog reads it under the lock.
    struct Entry {
        explicit Entry(tcp::socket* s) : socket(s) {}
        tcp::socket* socket;
        std::atomic<Clock::rep> deadline{Clock::time_point::max().time_since_epoch().count()};
    };
    using Handle = std::list<Entry>::iterator;

    // nullopt when the server is stopping or holds as many connections as it takes.
    std::optional<Handle> add(tcp::socket* socket, std::size_t limit) {
        std::lock_guard lock(mutex_);
        if (stopping_ || entries_.size() >= limit)
            return std::nullopt;
        entries_.emplace_back(socket);
        return std::prev(entries_.end());
    }
    void remove(Handle handle) {
        std::lock_guard lock(mutex_);
        entries_.erase(handle);
        if (entries_.empty())
            drained_.notify_all();
    }
    void setDeadline(Handle handle, Clock::time_point deadline) {
        handle->deadline.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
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
    std::mutex mutex_;
    std::condition_variable drained_;
    std::list<Entry> entries_;
    bool stopping_ = false;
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
            const Extensions& extensions, Connections& connections)
        : place_(connections), socket_(std::move(socket)), router_(router), settings_(settings),
          extensions_(extensions) {
        beast::error_code ec;
        auto endpoint = socket_.remote_endpoint(ec);
        if (!ec)
            remote_ = endpoint.address().to_string();
        socket_.set_option(tcp::no_delay(true), ec);
    }

    // Joins the open connections; false when the server takes no more.
    bool enter(std::size_t limit) {
        place_.handle = place_.connections.add(&socket_, limit);
        return place_.handle.has_value();
    }

    void run() {
        for (;;) {
            bhttp::request_parser<bhttp::string_body> parser;
            parser.header_limit(static_cast<std::uint32_t>(settings_.maxHeaderBytes));
            // The header first: the body limit depends on the route. The
            // parser checks a declared length against its limit while reading
            // the header, so it starts with the largest limit and the route's
            // own is applied once the target is known.
            std::size_t largest = settings_.maxBodyBytes;
            for (const auto& limit : extensions_.bodyLimits)
                largest = std::max(largest, limit.second);
            parser.body_limit(largest);
            beast::error_code ec;
            allowSeconds(kIdleSeconds);
            bhttp::read_header(socket_, buffer_, parser, ec);
            if (!ec) {
                std::size_t limit = settings_.maxBodyBytes;
                auto target = parser.get().target();
                for (const auto& [prefix, bytes] : extensions_.bodyLimits)
                    if (target.substr(0, prefix.size()) == prefix)
                        limit = std::max(limit, bytes);
                auto declared = parser.content_length();
                if (declared && *declared > limit)
                    ec = bhttp::error::body_limit;
                else {
                    parser.body_limit(limit);
                    bhttp::read(socket_, buffer_, parser, ec);
                }
            }
            if (ec == bhttp::error::end_of_stream || ec == asio::error::connection_reset ||
                ec == asio::error::eof || ec == asio::error::shut_down || ec == asio::error::bad_descriptor ||
                ec == asio::error::operation_aborted) {
                return close();
            }
            if (ec) {
                // Oversized or malformed requests get a plain answer instead of a dropped connection.
                int status =
                    (ec == bhttp::error::header_limit) ? 431 : (ec == bhttp::error::body_limit ? 413 : 400);
                Response r = errorResponse(
                    errors::restError(status, "PGRST000",
                                      ec == bhttp::error::header_limit ? "Request header fields too large"
                                      : ec == bhttp::error::body_limit ? "Payload too large"
                                                                       : "Bad request"));
                write(std::move(r), false, false);
                return close();
            }
            auto& in = parser.get();
            if (extensions_.upgrade && beast::websocket::is_upgrade(in) && extensions_.upgrade->wants(in)) {
                place_.connections.remove(*place_.handle); // the socket is the realtime hub's from here
                place_.handle.reset();
                extensions_.upgrade->take(toWorkers(), parser.release());
                return;
            }
            bool keepAlive = in.keep_alive();
            bool head = in.method() == bhttp::verb::head;
            allowSeconds(0); // the handler's own time is not bounded here
            Response response = router_.dispatch(toRequest(in, remote_));
            if (!write(std::move(response), keepAlive, head) || !keepAlive)
                return close();
        }
    }

private:
    static constexpr int kIdleSeconds = 120;

    // The time the next blocking step may take; 0: unbounded.
    void allowSeconds(int seconds) {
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
        allowSeconds(kIdleSeconds);
        if (head)
            bhttp::write_header(socket_, serializer, ec);
        else
            bhttp::write(socket_, serializer, ec);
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
    std::string remote_;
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
    // More open connections than this are closed at once (each holds a thread).
    static constexpr std::size_t kMaxConnections = 4096;

    const config::Settings& settings;
    const Router& router;
    asio::io_context workers;
    asio::io_context acceptorContext{1};
    asio::io_context blockingSockets{1}; // never run: the sessions' sockets, used with blocking calls only
    tcp::acceptor acceptor{acceptorContext};
    asio::signal_set signals{acceptorContext, SIGINT, SIGTERM};
    asio::steady_timer watchdog{acceptorContext};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    Extensions extensions;
    Connections connections;

    Impl(const config::Settings& s, const Router& r)
        : settings(s), router(r), workers(s.threads), guard(asio::make_work_guard(workers)) {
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
        auto session =
            std::make_unique<Session>(std::move(socket), router, settings, extensions, connections);
        if (!session->enter(kMaxConnections)) {
            log::server("too many open connections: one refused");
            return;
        }
        try {
            std::thread([session = std::move(session)]() mutable { session->run(); }).detach();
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

Server::Server(const config::Settings& settings, const Router& router)
    : impl_(std::make_unique<Impl>(settings, router)) {
}
Server::~Server() = default;

void Server::onUpgrade(UpgradeHandler handler) {
    impl_->extensions.upgrade = std::move(handler);
}

void Server::allowLargerBodies(std::string prefix, std::size_t bytes) {
    impl_->extensions.bodyLimits.emplace_back(std::move(prefix), bytes);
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
        threads.emplace_back([this] { impl_->workers.run(); });
    impl_->acceptorContext.run();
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
