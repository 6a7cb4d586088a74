#include "http/Server.h"

#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "http/CanonicalPath.h"
#include "http/ClientAddress.h"
#include "http/Connections.h"
#include "http/Cors.h"
#include "limits/ServerLimits.h"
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

// What one request's body holds of a byte budget (memory or disk), given back
// when the request is done with.
using BodyHold = limits::ResourceLedger::Hold;

// One connection served on a thread of its own: read a request, run it through
// the router, write the answer, and again while the client keeps the
// connection. The request is handled on the thread that read it and the answer
// written by the same thread, so no other thread is woken for any step; a
// request that waits long (a model provider's answer, an upload) or a client
// that reads slowly holds up only its own connection.
class Session {
public:
    Session(tcp::socket socket, const Router& router, const config::Settings& settings,
            const Extensions& extensions, Connections& connections, limits::ServerLimits& limits)
        : place_(connections, std::move(socket)), socket_(place_.socket()), router_(router),
          settings_(settings), extensions_(extensions), limits_(limits) {
        beast::error_code ec;
        auto endpoint = socket_.remote_endpoint(ec);
        if (!ec)
            remote_ = endpoint.address().to_string();
        socket_.set_option(tcp::no_delay(true), ec);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Joins the open connections; the reason when the server takes no more
    // (of all, or of this client). A trusted proxy's connections count
    // against the client each request names instead (see claim()).
    std::optional<std::string> enter() {
        auto peer = plainAddress(remote_);
        viaProxy_ = trusted(peer, settings_.trustedProxies);
        client_ = viaProxy_ ? std::string() : peer;
        if (auto* reason = place_.join(client_))
            return std::string(reason) + " (" + peer + ")";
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
    // The most of a file's answer held in memory at once.
    static constexpr std::size_t kAnswerWindow = 64 * 1024;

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
                    held.emplace(limits_.ledger.hold(toFile ? limits_.bodyDisk : limits_.bodyMemory,
                                                     clientAddress(head, settings_.trustedProxies)));
                    // When the budget runs short, a body arriving slower than healthy makes room.
                    held->evictableBy([this] {
                        evicted_ = true;
                        beast::error_code ignored;
                        socket_.shutdown(tcp::socket::shutdown_both, ignored);
                    });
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
                    // Whole: the request is handled from here, and never dropped to make room.
                    held->evictableBy(nullptr);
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
                // A realtime socket keeps its connection place (and its address's share) and takes one
                // of the realtime places, which leave room for ordinary requests.
                Server::UpgradeHolds holds{client_, {}};
                auto realtime = limits_.ledger.hold(limits_.realtimeSockets, client_);
                if (!realtime.grow(1)) {
                    log::server("realtime sockets at their limit (" + remote_ + "): one upgrade refused");
                    return answerUnread(retryLater(toRequest(parser.get(), remote_, false), 503,
                                                   "Too many realtime connections"),
                                        0);
                }
                place_.connections.forgetSocket(*place_.handle);
                holds.places.push_back(place_.connections.takePlace(*place_.handle));
                holds.places.push_back(std::move(realtime));
                upgraded_ = true; // the socket is the realtime hub's from here
                extensions_.upgrade->take(toWorkers(), parser.release(), std::move(holds));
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
        claimed_ = place_.connections.claim(*place_.handle, client);
        if (claimed_)
            client_ = client;
        else
            log::server("too many open connections from one client (" + client + "): one request refused");
        return claimed_;
    }

    // Reads the rest of the body into the parser, holding each piece's bytes
    // of the budget as they arrive (not_enough_memory when it gives no
    // more). The body is bounded by its progress, never by the average so
    // far: every idle allowance (the first included) must bring the least
    // rate's worth of bytes (or the rest of the body), and the whole body
    // must arrive within the time its declared length takes at the least
    // rate, plus one idle allowance, and within the read time; else the
    // watchdog ends the read and the connection is dropped. A body dropped to
    // make room in the budget (evicted_) ends the same way.
    template <class Parser> void readBody(Parser& parser, BodyHold& held, beast::error_code& ec) {
        using Clock = std::chrono::steady_clock;
        enterPhase(Phase::Body, settings_.bodyIdleSeconds);
        const auto started = Clock::now();
        const auto idle = std::chrono::seconds(settings_.bodyIdleSeconds);
        const auto rate = static_cast<std::size_t>(settings_.bodyMinBytesPerSecond);
        auto whole = started + std::chrono::seconds(settings_.bodyReadSeconds);
        const auto declared = parser.content_length();
        if (rate > 0 && declared)
            whole = std::min(whole, started + idle + std::chrono::milliseconds(*declared / rate * 1000));
        // The bytes each idle allowance must bring.
        const std::size_t perWindow = rate * static_cast<std::size_t>(settings_.bodyIdleSeconds);
        auto windowStart = started;
        std::size_t inWindow = buffer_.size(); // what came with the header counts as arrived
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
            if (rate == 0 || inWindow >= perWindow) {
                windowStart = Clock::now();
                inWindow = 0;
            }
            auto deadline = std::min(windowStart + idle, whole);
            place_.connections.setDeadline(*place_.handle, deadline);
            std::size_t got = socket_.read_some(buffer_.prepare(kReadBytes), ec);
            buffer_.commit(got);
            inWindow += got;
            place_.connections.moved(*place_.handle, got);
            if (ec && evicted_) {
                log::server("request bodies short of room: a slow request body is dropped for a faster one");
                ec = asio::error::shut_down;
                return;
            }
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

    // Writes an answer. Its bytes in memory (a body built in memory, or one
    // window of a file's) are held in the ledger's answer budget until they
    // are written; an answer the budget cannot take is replaced by a 503.
    bool write(Response response, bool keepAlive, bool head) {
        auto held = limits_.ledger.hold(limits_.answerMemory, client_);
        if (!held.grow(response.file ? std::min(kAnswerWindow, response.file->length)
                                     : response.body.size())) {
            log::server("answers waiting for their readers at their memory limit: one answer refused");
            Response refused =
                errorResponse(errors::restError(503, "PGRST000", "The server is sending too many answers"));
            refused.set("Retry-After", "1");
            for (const auto& [name, value] : response.headers)
                if (name.rfind("Access-Control-", 0) == 0)
                    refused.set(name, value);
            response = std::move(refused);
            held.grow(response.body.size());
        }
        if (response.file)
            return writeFile(response, keepAlive, head);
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

    // An answer whose body is read from a file a window at a time as the
    // reader takes it: a reader that stops holds one window, never the file.
    // Each window must be taken within the idle allowance.
    bool writeFile(const Response& response, bool keepAlive, bool head) {
        const FileSpan& file = *response.file;
        bhttp::response<bhttp::empty_body> out;
        out.result(static_cast<unsigned>(response.status));
        out.version(11);
        for (const auto& [name, value] : response.headers)
            out.insert(name, value);
        out.keep_alive(keepAlive);
        out.content_length(file.length);
        bhttp::response_serializer<bhttp::empty_body> serializer(out);
        beast::error_code ec;
        enterPhase(Phase::Answering, kIdleSeconds);
        answerStarted_ = true;
        bhttp::write_header(socket_, serializer, ec);
        std::string window(head ? 0 : std::min(kAnswerWindow, file.length), '\0');
        for (std::size_t done = 0; !ec && !head && done < file.length;) {
            auto n = ::pread(file.fd, window.data(), std::min(window.size(), file.length - done),
                             static_cast<off_t>(file.offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // The length is promised: the connection ends short of it.
                log::server("a stored file could not be read while it was sent: its connection is closed");
                return false;
            }
            place_.connections.setDeadline(*place_.handle, std::chrono::steady_clock::now() +
                                                               std::chrono::seconds(kIdleSeconds));
            asio::write(socket_, asio::buffer(window.data(), static_cast<std::size_t>(n)), ec);
            place_.connections.moved(*place_.handle, static_cast<std::size_t>(n));
            done += static_cast<std::size_t>(n);
        }
        answerStarted_ = false;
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

    // The connection's socket (bound to the server's io_context) and its place
    // among the open ones, given up after everything else of the session.
    ConnectionPlace place_; // first: destroyed last
    tcp::socket& socket_;
    beast::flat_buffer buffer_; // unbounded: the parser's header and body limits apply
    const Router& router_;
    const config::Settings& settings_;
    const Extensions& extensions_;
    limits::ServerLimits& limits_;
    std::string remote_;
    std::string client_; // the address the connection counts against (empty: a proxy's, until claimed)
    std::atomic<bool> evicted_{false}; // its body was dropped to make room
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
    limits::ServerLimits& limits;
    Connections connections;
    std::string figuresLogged; // the ledger's figures as last logged
    int tick = 0;

    Impl(const config::Settings& s, const Router& r, limits::ServerLimits& l)
        : settings(s), router(r), workers(s.threads), guard(asio::make_work_guard(workers)), limits(l),
          connections(l) {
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
            std::make_unique<Session>(std::move(socket), router, settings, extensions, connections, limits);
        if (auto refused = session->enter()) {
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
            // The ledger's figures, every resource_log_seconds when they changed.
            if (++tick % settings.resourceLogSeconds == 0) {
                auto figures = limits.ledger.describe();
                if (figures != figuresLogged)
                    log::server("resources held: " + figures);
                figuresLogged = std::move(figures);
            }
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

Server::Server(const config::Settings& settings, const Router& router, limits::ServerLimits& limits)
    : impl_(std::make_unique<Impl>(settings, router, limits)) {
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
