// Loopback load generator for scripts/bench.sh: keeps one HTTP/1.1
// connection per client and sends requests back to back for a fixed time,
// then prints the throughput and latency percentiles of the answers.
//   TOURVANE_BENCH_KEY=<apikey> [TOURVANE_BENCH_TOKEN=<access token>]
//   tourvane-backend-load --requests FILE | --mode health
//                         [--port 54321] [--threads 8] [--seconds 5] [--warm-up 0]
// --threads is the number of clients: a connection and a thread each, with
// one request in flight. A request's latency runs from its first byte sent to
// its answer's last byte received. Measuring starts when every client has
// connected and, with --warm-up N, had N answers (not counted). The generator
// shares the machine's cores with the server, so it does as little as it can
// with an answer: it reads the head for the status and the length and
// receives the body into a buffer kept between answers, without parsing or
// copying it (a general HTTP client cost about 2.6 ms of processor time a
// 0.8 MB answer, and competed with the server for the cores; a real client's
// threads would not be on them).
// Each line of FILE is one request, "METHOD TARGET [BODY]"; every request
// picks a line at random (the same sequence on every run). "{unique}" in a
// target or body becomes a value no other request of any run uses, for
// inserts, in a UUID's form (record ids must be UUIDs). The key and token
// come from the environment so they never show in a process list; the token
// (a user's access token) defaults to the key. Answers must carry a
// Content-Length (the server's always do).
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct RequestLine {
    std::string method;
    std::string target;
    std::string body;
};

bool parseLine(const std::string& line, RequestLine& out) {
    auto space = line.find(' ');
    if (space == std::string::npos || space == 0)
        return false;
    out.method = line.substr(0, space);
    auto rest = line.substr(space + 1);
    auto bodyAt = rest.find(' ');
    out.target = rest.substr(0, bodyAt);
    out.body = bodyAt == std::string::npos ? "" : rest.substr(bodyAt + 1);
    return !out.target.empty();
}

std::vector<RequestLine> readRequests(const std::string& path) {
    std::vector<RequestLine> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        RequestLine parsed;
        if (!line.empty() && parseLine(line, parsed))
            lines.push_back(std::move(parsed));
    }
    return lines;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

double percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The head of an HTTP answer: its status and the length of its body.
struct AnswerHead {
    int status = 0;
    std::size_t headBytes = 0; // through the blank line
    std::size_t bodyBytes = 0;
};

enum class HeadParse { Incomplete, Done, Unsupported };

HeadParse parseHead(std::string_view data, AnswerHead& head) {
    auto end = data.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return HeadParse::Incomplete;
    head.headBytes = end + 4;
    auto lineEnd = data.find("\r\n");
    auto statusLine = data.substr(0, lineEnd);
    auto space = statusLine.find(' ');
    if (space == std::string_view::npos || statusLine.size() < space + 4)
        return HeadParse::Unsupported;
    head.status = std::atoi(std::string(statusLine.substr(space + 1, 3)).c_str());
    bool length = false;
    for (auto at = lineEnd + 2; at < end;) {
        auto next = data.find("\r\n", at);
        auto field = data.substr(at, next - at);
        at = next + 2;
        auto colon = field.find(':');
        if (colon == std::string_view::npos)
            continue;
        auto name = field.substr(0, colon);
        auto value = field.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (equalsIgnoreCase(name, "content-length")) {
            head.bodyBytes = std::strtoull(std::string(value).c_str(), nullptr, 10);
            length = true;
        } else if (equalsIgnoreCase(name, "transfer-encoding")) {
            return HeadParse::Unsupported;
        }
    }
    // No length: only answers that carry no body by definition.
    if (!length && !(head.status == 204 || head.status == 304 || head.status / 100 == 1))
        return HeadParse::Unsupported;
    return HeadParse::Done;
}

// Received bytes, kept between answers so a large answer's memory is not
// faulted in afresh each time (as a browser would not either).
class InBuffer {
public:
    char* room(std::size_t want) {
        if (capacity_ - size_ < want) {
            capacity_ = std::max(capacity_ * 2, size_ + want);
            data_.reset(static_cast<char*>(std::realloc(data_.release(), capacity_)));
        }
        return data_.get() + size_;
    }
    void grew(std::size_t n) { size_ += n; }
    // Room for answers up to `bytes`, its pages touched now rather than while
    // the first large answer arrives.
    void prepare(std::size_t bytes) { std::memset(room(bytes), 0, bytes); }
    std::string_view view() const { return {data_.get(), size_}; }
    void clear() { size_ = 0; }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

struct Shared {
    std::vector<RequestLine> requests;
    std::string port, key, token;
    unsigned long long run = 0; // the run's start, nanoseconds since the epoch
    std::atomic<bool> stop{false};
    std::atomic<long long> done{0}, failed{0};
    std::once_flag firstFailure;
    std::mutex latencyLock;
    std::vector<double> latencies; // milliseconds of every answered request
    int warmUps = 0;               // requests a client sends before the measured time

    // The measured time starts once every client has connected and sent its
    // warm-up requests, and every client starts measuring with it.
    void ready(bool ok) {
        std::unique_lock lock(gate);
        ++arrived;
        woken.notify_all();
        if (ok)
            woken.wait(lock, [&] { return started; });
    }
    void waitForClients(int clients) {
        std::unique_lock lock(gate);
        woken.wait(lock, [&] { return arrived == clients; });
    }
    void start() {
        std::lock_guard lock(gate);
        started = true;
        woken.notify_all();
    }

private:
    std::mutex gate;
    std::condition_variable woken;
    int arrived = 0;
    bool started = false;
};

constexpr std::size_t kPreparedAnswerBytes = 2 * 1024 * 1024; // the largest measured answers are 0.8 MB

int connectTo(const std::string& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port.c_str())));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One client: a connection of its own and a thread blocked in its socket
// calls, sending its next request when the last answer is complete.
class Client {
public:
    Client(Shared& shared, int index)
        : shared_(shared), index_(index), random_(static_cast<unsigned>(index + 1)) {}
    ~Client() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void run() {
        // The client's own memory is no part of a request's latency: a
        // browser's is in use already. Faulting in a megabyte of fresh pages
        // cost the first answer of every connection hundreds of milliseconds
        // on a virtual machine with 64 clients starting at once.
        in_.prepare(kPreparedAnswerBytes);
        fd_ = connectTo(shared_.port);
        bool ok = fd_ >= 0;
        for (int i = 0; ok && i < shared_.warmUps; ++i) {
            compose();
            ok = sendAll() && receiveAnswer() && head_.status < 300;
        }
        shared_.ready(ok);
        if (!ok) {
            shared_.failed++;
            return;
        }
        while (!shared_.stop.load(std::memory_order_relaxed)) {
            compose();
            auto started = Clock::now();
            if (!sendAll() || !receiveAnswer()) {
                shared_.failed++;
                break;
            }
            latencies_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            counted();
        }
        std::lock_guard hold(shared_.latencyLock);
        shared_.latencies.insert(shared_.latencies.end(), latencies_.begin(), latencies_.end());
    }

private:
    void compose() {
        const auto& line = shared_.requests[random_() % shared_.requests.size()];
        std::string unique = uniqueId();
        target_ = line.target;
        replaceAll(target_, "{unique}", unique);
        out_.clear();
        out_ += line.method;
        out_ += ' ';
        out_ += target_;
        out_ += " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: ";
        out_ += shared_.key;
        out_ += "\r\nAuthorization: Bearer ";
        out_ += shared_.token;
        out_ += "\r\n";
        if (!line.body.empty()) {
            std::string body = line.body;
            replaceAll(body, "{unique}", unique);
            out_ += "Content-Type: application/json\r\nPrefer: return=minimal\r\nContent-Length: ";
            out_ += std::to_string(body.size());
            out_ += "\r\n\r\n";
            out_ += body;
        } else {
            out_ += "\r\n";
        }
    }

    // The run's start, the client and its request count, in a UUID's form: no two requests of any runs alike.
    std::string uniqueId() {
        unsigned long long run = shared_.run, count = static_cast<unsigned long long>(++counter_);
        char text[37];
        std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04x-%012llx", run >> 32, (run >> 16) & 0xffff,
                      run & 0xffff, static_cast<unsigned>(index_) & 0xffff, count & 0xffffffffffffULL);
        return text;
    }

    bool sendAll() {
        for (std::size_t sent = 0; sent < out_.size();) {
            ssize_t n = ::send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads exactly one answer: its head, then as many body bytes as it declares.
    bool receiveAnswer() {
        in_.clear();
        bool headRead = false;
        for (;;) {
            std::size_t want = headRead ? head_.headBytes + head_.bodyBytes - in_.view().size() : 64 * 1024;
            ssize_t n = ::recv(fd_, in_.room(want), want, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            in_.grew(static_cast<std::size_t>(n));
            if (!headRead) {
                auto parsed = parseHead(in_.view(), head_);
                if (parsed == HeadParse::Unsupported)
                    return false;
                headRead = parsed == HeadParse::Done;
            }
            if (headRead && in_.view().size() >= head_.headBytes + head_.bodyBytes)
                return in_.view().size() == head_.headBytes + head_.bodyBytes; // nothing else was asked
        }
    }

    void counted() {
        if (head_.status < 300) {
            shared_.done++;
            return;
        }
        shared_.failed++;
        std::call_once(shared_.firstFailure, [&] {
            auto body = in_.view().substr(head_.headBytes, 300);
            std::fprintf(stderr, "[bench] %s answered %d: %.*s\n", target_.c_str(), head_.status,
                         static_cast<int>(body.size()), body.data());
        });
    }

    Shared& shared_;
    int index_;
    std::mt19937 random_;
    int fd_ = -1;
    long long counter_ = 0;
    std::string target_; // of the request in flight
    std::string out_;
    InBuffer in_;
    AnswerHead head_;
    std::vector<double> latencies_;
};

} // namespace

int main(int argc, char** argv) {
    Shared shared;
    shared.port = "54321";
    std::string mode = "requests", requestsPath;
    int clients = 8, seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--port")
            shared.port = v;
        else if (a == "--mode")
            mode = v;
        else if (a == "--requests")
            requestsPath = v;
        else if (a == "--threads")
            clients = std::atoi(v.c_str());
        else if (a == "--seconds")
            seconds = std::atoi(v.c_str());
        else if (a == "--warm-up")
            shared.warmUps = std::atoi(v.c_str());
    }
    if (const char* k = std::getenv("TOURVANE_BENCH_KEY"))
        shared.key = k;
    if (const char* t = std::getenv("TOURVANE_BENCH_TOKEN"))
        shared.token = t;
    if (shared.token.empty())
        shared.token = shared.key;
    if (mode == "health")
        shared.requests.push_back({"GET", "/auth/v1/health", ""});
    else if (mode == "requests" && !requestsPath.empty())
        shared.requests = readRequests(requestsPath);
    if (shared.key.empty() || shared.requests.empty() || clients < 1 || seconds < 1) {
        std::fprintf(
            stderr, "usage: TOURVANE_BENCH_KEY=... [TOURVANE_BENCH_TOKEN=...] tourvane-backend-load "
                    "--requests FILE | --mode health [--port P] [--threads N] [--seconds S] [--warm-up N]\n");
        return 2;
    }
    // Answers of a thousand rows are a megabyte each: kept between requests,
    // their memory is not faulted in afresh for every answer.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    shared.run = static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                     std::chrono::system_clock::now().time_since_epoch())
                                                     .count());
    std::vector<std::unique_ptr<Client>> everyone;
    for (int c = 0; c < clients; ++c)
        everyone.push_back(std::make_unique<Client>(shared, c));
    std::vector<std::thread> threads;
    for (auto& c : everyone)
        threads.emplace_back([&c] { c->run(); });
    shared.waitForClients(clients);
    auto start = Clock::now();
    shared.start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    shared.stop = true;
    for (auto& t : threads)
        t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(shared.latencies.begin(), shared.latencies.end());
    std::printf("requests=%lld failed=%lld seconds=%.2f rps=%.0f p50_ms=%.2f p99_ms=%.2f\n",
                shared.done.load(), shared.failed.load(), elapsed,
                static_cast<double>(shared.done.load()) / elapsed, percentile(shared.latencies, 0.50),
                percentile(shared.latencies, 0.99));
    return shared.failed.load() > 0 ? 1 : 0;
}
