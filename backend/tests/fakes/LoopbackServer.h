#pragma once
// A tiny line-oriented TCP server on 127.0.0.1 for tests that need an outside
// service (an HTTP provider, an SMTP relay). It accepts connections one at a
// time on its own thread and hands each to the conversation function, which
// reads and writes through the Connection helpers.
//
//   LoopbackServer fake([](LoopbackServer::Connection& c) {
//       auto request = c.readHttpRequest();
//       c.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
//   });
//   callServiceAt("http://127.0.0.1:" + std::to_string(fake.port()));
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tv::tests {

class LoopbackServer {
public:
    class Connection {
    public:
        explicit Connection(int fd) : fd_(fd) {}
        void write(const std::string& text) {
            std::size_t sent = 0;
            while (sent < text.size()) {
                auto n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += static_cast<std::size_t>(n);
            }
        }
        // One line without its CRLF; empty at end of stream.
        std::string readLine() {
            for (;;) {
                auto end = buffer_.find("\r\n");
                if (end != std::string::npos) {
                    auto line = buffer_.substr(0, end);
                    buffer_.erase(0, end + 2);
                    return line;
                }
                if (!fill())
                    return std::exchange(buffer_, {});
            }
        }
        std::string readBytes(std::size_t count) {
            while (buffer_.size() < count && fill()) {
            }
            auto out = buffer_.substr(0, count);
            buffer_.erase(0, out.size());
            return out;
        }
        // Request line, headers and body of one HTTP request (Content-Length bodies only).
        std::string readHttpRequest(std::string* body = nullptr) {
            std::string head, line;
            std::size_t length = 0;
            while (!(line = readLine()).empty()) {
                head += line + "\n";
                if (line.rfind("Content-Length:", 0) == 0 || line.rfind("content-length:", 0) == 0)
                    length = std::stoul(line.substr(15));
            }
            auto content = readBytes(length);
            if (body)
                *body = content;
            return head;
        }

    private:
        bool fill() {
            char chunk[4096];
            auto n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        int fd_;
        std::string buffer_;
    };

    explicit LoopbackServer(std::function<void(Connection&)> conversation)
        : conversation_(std::move(conversation)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listen_, 8);
        socklen_t size = sizeof address;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stopping_) {
                int fd = ::accept(listen_, nullptr, nullptr);
                if (fd < 0)
                    return;
                if (!stopping_) {
                    Connection connection(fd);
                    conversation_(connection);
                }
                ::close(fd);
            }
        });
    }
    ~LoopbackServer() {
        stopping_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    std::function<void(Connection&)> conversation_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace tv::tests
