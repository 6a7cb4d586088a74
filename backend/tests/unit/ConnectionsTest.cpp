#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "http/Connections.h"
#include "limits/ServerLimits.h"

using tv::http::ConnectionPlace;
using tv::http::Connections;

namespace {

std::array<int, 2> socketPair() {
    std::array<int, 2> fds{-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()), 0);
    return fds;
}

// Whether either end of a pair was shut down: a read on it then ends at once
// instead of waiting for bytes.
bool shutDown(const std::array<int, 2>& pair) {
    char byte;
    for (int fd : pair)
        if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            return true;
    return false;
}

// Connections come and go while the watchdog walks the list shutting every
// listed socket down, and other descriptors are opened meanwhile: a closed
// connection's descriptor number goes at once to the next one opened. A walk
// must only ever reach a connection's own socket, never a descriptor that
// came after it under the same number.
TEST(Connections, TheWatchdogNeverShutsDownADescriptorAClosedConnectionLeftBehind) {
    tv::config::Settings settings;
    tv::limits::ServerLimits limits(settings);
    Connections connections(limits);
    boost::asio::io_context context; // the sockets' own, never run (as the server's)

    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        while (!done.load())
            connections.expire(true);
    });

    constexpr int kSessions = 4, kPerSession = 1000;
    std::vector<std::thread> sessions;
    for (int t = 0; t < kSessions; ++t)
        sessions.emplace_back([&, t] {
            for (int i = 0; i < kPerSession; ++i) {
                auto pair = socketPair();
                Connections::Socket socket(context);
                socket.assign(boost::asio::ip::tcp::v4(), pair[0]);
                {
                    ConnectionPlace place(connections, std::move(socket));
                    ASSERT_EQ(place.join("127.0.0." + std::to_string(t + 1)), nullptr);
                }
                ::close(pair[1]);
            }
        });

    // Descriptors no connection owns, each kept open a while and then checked.
    std::atomic<int> bystandersShut{0}, bystanders{0};
    std::vector<std::thread> others;
    for (int t = 0; t < 2; ++t)
        others.emplace_back([&] {
            std::deque<std::array<int, 2>> open;
            auto checkOldest = [&] {
                if (shutDown(open.front()))
                    ++bystandersShut;
                ++bystanders;
                ::close(open.front()[0]);
                ::close(open.front()[1]);
                open.pop_front();
            };
            while (!done.load()) {
                open.push_back(socketPair());
                if (open.size() > 8)
                    checkOldest();
            }
            while (!open.empty())
                checkOldest();
        });

    for (auto& s : sessions)
        s.join();
    done = true;
    watchdog.join();
    for (auto& o : others)
        o.join();
    EXPECT_GT(bystanders.load(), 0);
    EXPECT_EQ(bystandersShut.load(), 0) << "descriptors shut down by a walk over closed connections";
    connections.waitUntilDrained();
}

} // namespace
