#pragma once
// HTTP/1.1 listener on Asio: accepts connections and runs each request through
// the router on a fixed pool of threads. Handlers may block on the database;
// the pool is sized to the connection pool.
#include <memory>

#include "config/Settings.h"
#include "http/Router.h"

namespace tv::http {

class Server {
public:
    Server(const config::Settings& settings, const Router& router);
    ~Server();
    // Binds the address; answers false (after logging) when the port is taken.
    bool listen();
    // Runs until stop() or a termination signal.
    void run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tv::http
