// Loopback load generator for scripts/bench.sh: keeps one HTTP/1.1
// connection per client thread and sends requests back to back for a fixed
// time, then prints the throughput and latency percentiles of the answers.
//   TOURVANE_BENCH_KEY=<apikey> [TOURVANE_BENCH_TOKEN=<access token>]
//   tourvane-backend-load --requests FILE | --mode health
//                         [--port 54321] [--threads 8] [--seconds 5]
// Each line of FILE is one request, "METHOD TARGET [BODY]"; every request
// picks a line at random (the same sequence on every run). "{unique}" in a
// target or body becomes a value no other request of any run uses, for
// inserts. The key and token come from the environment so they never show in
// a process list; the token (a user's access token) defaults to the key.
#include <utility> // boost 1.74 asio uses std::exchange without including it

#include <malloc.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {

struct RequestLine {
    http::verb method;
    std::string target;
    std::string body;
};

bool parseLine(const std::string& line, RequestLine& out) {
    auto space = line.find(' ');
    if (space == std::string::npos)
        return false;
    out.method = http::string_to_verb(line.substr(0, space));
    if (out.method == http::verb::unknown)
        return false;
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

} // namespace

int main(int argc, char** argv) {
    std::string port = "54321", key, token, mode = "requests", requestsPath;
    int threads = 8, seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--port")
            port = v;
        else if (a == "--mode")
            mode = v;
        else if (a == "--requests")
            requestsPath = v;
        else if (a == "--threads")
            threads = std::atoi(v.c_str());
        else if (a == "--seconds")
            seconds = std::atoi(v.c_str());
    }
    if (const char* k = std::getenv("TOURVANE_BENCH_KEY"))
        key = k;
    if (const char* t = std::getenv("TOURVANE_BENCH_TOKEN"))
        token = t;
    if (token.empty())
        token = key;
    std::vector<RequestLine> requests;
    if (mode == "health")
        requests.push_back({http::verb::get, "/auth/v1/health", ""});
    else if (mode == "requests" && !requestsPath.empty())
        requests = readRequests(requestsPath);
    if (key.empty() || requests.empty() || threads < 1 || seconds < 1) {
        std::fprintf(stderr, "usage: TOURVANE_BENCH_KEY=... [TOURVANE_BENCH_TOKEN=...] tourvane-backend-load "
                             "--requests FILE | --mode health [--port P] [--threads N] [--seconds S]\n");
        return 2;
    }
    // Answers of a thousand rows are a megabyte each: kept between requests,
    // their memory is not faulted in afresh for every answer, as a browser
    // would not either (the client's own cost stays out of the figures).
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    std::atomic<long long> done{0}, failed{0};
    std::atomic<bool> stop{false};
    std::once_flag firstFailure;
    std::mutex latencyLock;
    std::vector<double> latencies; // milliseconds of every answered request
    auto run = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<double> mine;
            asio::io_context io;
            beast::tcp_stream stream(io);
            beast::error_code ec;
            stream.connect(asio::ip::tcp::resolver(io).resolve("127.0.0.1", port), ec);
            if (ec) {
                failed++;
                return;
            }
            stream.socket().set_option(asio::ip::tcp::no_delay(true));
            beast::flat_buffer buffer;
            std::mt19937 random(static_cast<unsigned>(t + 1));
            long long counter = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                const auto& line = requests[random() % requests.size()];
                std::string unique = run + "-" + std::to_string(t) + "-" + std::to_string(++counter);
                http::request<http::string_body> req;
                req.version(11);
                req.method(line.method);
                std::string target = line.target;
                replaceAll(target, "{unique}", unique);
                req.target(target);
                req.set(http::field::host, "127.0.0.1");
                req.set("apikey", key);
                req.set(http::field::authorization, "Bearer " + token);
                if (!line.body.empty()) {
                    std::string body = line.body;
                    replaceAll(body, "{unique}", unique);
                    req.set(http::field::content_type, "application/json");
                    req.set("Prefer", "return=minimal");
                    req.body() = std::move(body);
                }
                req.prepare_payload();
                auto started = std::chrono::steady_clock::now();
                http::write(stream, req, ec);
                http::response<http::string_body> res;
                if (!ec)
                    http::read(stream, buffer, res, ec);
                if (ec) {
                    failed++;
                    break;
                }
                mine.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                        .count());
                if (res.result_int() < 300) {
                    done++;
                } else {
                    failed++;
                    std::call_once(firstFailure, [&] {
                        std::fprintf(stderr, "[bench] %s answered %d: %.300s\n", target.c_str(),
                                     res.result_int(), res.body().c_str());
                    });
                }
            }
            std::lock_guard<std::mutex> hold(latencyLock);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& w : workers)
        w.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    std::printf("requests=%lld failed=%lld seconds=%.2f rps=%.0f p50_ms=%.2f p99_ms=%.2f\n", done.load(),
                failed.load(), elapsed, done.load() / elapsed, percentile(latencies, 0.50),
                percentile(latencies, 0.99));
    return failed.load() > 0 ? 1 : 0;
}
