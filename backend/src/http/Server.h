#pragma once
// HTTP/1.1 listener on Asio: accepts connections and serves each on a thread of
// its own, running its requests through the router one after another. Handlers
// may block (the database, a model provider) without holding up any other
// connection.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "http/Router.h"
#include "limits/ServerLimits.h"

namespace tv::http {

class Server {
public:
    // Connections, request bodies and answers are admitted through `limits`' ledger.
    Server(const config::Settings& settings, const Router& router, limits::ServerLimits& limits);
    ~Server();
    // Binds the address; answers false (after logging) when the port is taken.
    bool listen();
    // A connection whose request asks to switch protocols (WebSocket) and that
    // `wants` accepts is handed over to `take` with its socket; the listener
    // forgets it, handing over the socket's places in the ledger (its
    // connection place and a realtime one), held as long as the socket
    // lives. Set before run().
    using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;
    struct UpgradeHolds {
        std::string client; // the address the socket counts against
        std::vector<limits::ResourceLedger::Hold> places;
    };
    struct UpgradeHandler {
        std::function<bool(const UpgradeRequest&)> wants;
        std::function<void(boost::asio::ip::tcp::socket, UpgradeRequest, UpgradeHolds)> take;
    };
    void onUpgrade(UpgradeHandler handler);
    // Called with the head of every request that carries a body, before the
    // body is read (the Request's body is empty). An answer ends the request
    // there: it is sent, the body is not read and the connection closes.
    using HeadCheck = std::function<std::optional<Response>(const Request&)>;
    void checkBeforeBody(HeadCheck check);
    // Requests whose path starts with `prefix` may carry bodies up to `bytes`
    // (uploads), instead of the general limit. Set before run().
    void allowLargerBodies(std::string prefix, std::size_t bytes);
    // Bodies on those routes larger than settings.bodyFileBytes (and those
    // sent in chunks) are written to unnamed files in `folder` as they arrive
    // instead of being held in memory; the handler reads Request::bodyFile.
    // Set before run(); without a folder every body is held in memory.
    void keepLargeBodiesIn(std::string folder);
    // Runs until stop() or a termination signal.
    void run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tv::http
