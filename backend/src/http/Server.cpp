#include "http/Server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <optional>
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
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const Router& router, const config::Settings& settings,
            const Extensions& extensions)
        : stream_(std::move(socket)), router_(router), settings_(settings), extensions_(extensions) {
        beast::error_code ec;
        auto endpoint = stream_.socket().remote_endpoint(ec);
        if (!ec)
            remote_ = endpoint.address().to_string();
        stream_.socket().set_option(tcp::no_delay(true), ec);
    }

    void start() { readNext(); }

private:
    void readNext() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(settings_.maxHeaderBytes));
        // The header first: the body limit depends on the route. The parser
        // checks a declared length against its limit while reading the
        // header, so it starts with the largest limit and the route's own is
        // applied once the target is known.
        std::size_t largest = settings_.maxBodyBytes;
        for (const auto& limit : extensions_.bodyLimits)
            largest = std::max(largest, limit.second);
        parser_->body_limit(largest);
        stream_.expires_after(std::chrono::seconds(120));
        bhttp::async_read_header(
            stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec)
                    return self->onRead(ec);
                std::size_t limit = self->settings_.maxBodyBytes;
                auto target = self->parser_->get().target();
                for (const auto& [prefix, bytes] : self->extensions_.bodyLimits)
                    if (target.substr(0, prefix.size()) == prefix)
                        limit = std::max(limit, bytes);
                auto declared = self->parser_->content_length();
                if (declared && *declared > limit)
                    return self->onRead(bhttp::error::body_limit);
                self->parser_->body_limit(limit);
                bhttp::async_read(self->stream_, self->buffer_, *self->parser_,
                                  [self](beast::error_code ec2, std::size_t) { self->onRead(ec2); });
            });
    }

    void onRead(beast::error_code ec) {
        if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::connection_reset || ec == asio::error::eof) {
            close();
            return;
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
            return;
        }
        auto& in = parser_->get();
        if (extensions_.upgrade && beast::websocket::is_upgrade(in) && extensions_.upgrade->wants(in)) {
            stream_.expires_never();
            extensions_.upgrade->take(stream_.release_socket(), parser_->release());
            return;
        }
        bool keepAlive = in.keep_alive();
        bool head = in.method() == bhttp::verb::head;
        Response response = router_.dispatch(toRequest(in, remote_));
        write(std::move(response), keepAlive, head);
    }

    void write(Response response, bool keepAlive, bool head) {
        auto out = std::make_shared<bhttp::response<bhttp::string_body>>();
        out->result(static_cast<unsigned>(response.status));
        out->version(11);
        for (const auto& [name, value] : response.headers)
            out->insert(name, value);
        out->body() = std::move(response.body);
        out->keep_alive(keepAlive);
        out->prepare_payload();
        if (head)
            out->body().clear(); // Content-Length stays that of the full answer
        auto serializer = std::make_shared<bhttp::response_serializer<bhttp::string_body>>(*out);
        if (head)
            serializer->split(true);
        // Most answers fit the socket's send buffer: written at once, the
        // connection goes on reading on this thread. A completion handler
        // would be queued and usually run by another thread, woken for it.
        // What the socket does not take at once is written asynchronously,
        // so a client that reads slowly holds up no thread.
        beast::error_code ec;
        stream_.socket().non_blocking(true, ec);
        if (!ec) {
            if (head)
                bhttp::write_header(stream_.socket(), *serializer, ec);
            else
                bhttp::write(stream_.socket(), *serializer, ec);
            if (!ec)
                return written(ec, keepAlive);
            if (ec != asio::error::would_block && ec != asio::error::try_again)
                return written(ec, keepAlive);
        }
        auto done = [self = shared_from_this(), out, serializer,
                     keepAlive](beast::error_code ec2, std::size_t) { self->written(ec2, keepAlive); };
        stream_.expires_after(std::chrono::seconds(120));
        if (head)
            bhttp::async_write_header(stream_, *serializer, done);
        else
            bhttp::async_write(stream_, *serializer, done);
    }

    void written(beast::error_code ec, bool keepAlive) {
        if (ec || !keepAlive) {
            close();
            return;
        }
        readNext();
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_; // unbounded: the parser's header and body limits apply
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    const Router& router_;
    const config::Settings& settings_;
    const Extensions& extensions_;
    std::string remote_;
};

} // namespace

// One io_context run by every worker thread: a request is served by whichever
// thread is free, so a request waiting on the database holds up no other
// connection. Each connection runs on a strand of its own, so its handlers
// (and the realtime socket it may become) still run one at a time.
struct Server::Impl {
    const config::Settings& settings;
    const Router& router;
    asio::io_context workers;
    asio::io_context acceptorContext{1};
    tcp::acceptor acceptor{acceptorContext};
    asio::signal_set signals{acceptorContext, SIGINT, SIGTERM};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    Extensions extensions;

    Impl(const config::Settings& s, const Router& r)
        : settings(s), router(r), workers(s.threads), guard(asio::make_work_guard(workers)) {}

    void accept() {
        acceptor.async_accept(asio::make_strand(workers), [this](beast::error_code ec, tcp::socket socket) {
            if (!ec)
                std::make_shared<Session>(std::move(socket), router, settings, extensions)->start();
            if (acceptor.is_open())
                accept();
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
    std::vector<std::thread> threads;
    for (int i = 0; i < impl_->settings.threads; ++i)
        threads.emplace_back([this] { impl_->workers.run(); });
    impl_->acceptorContext.run();
    for (auto& t : threads)
        t.join();
}

void Server::stop() {
    beast::error_code ec;
    impl_->acceptor.close(ec);
    impl_->acceptorContext.stop();
    impl_->guard.reset();
    impl_->workers.stop();
}

} // namespace tv::http
