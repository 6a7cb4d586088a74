// Loopback load generator for scripts/bench.sh: keeps one HTTP/1.1
// connection per thread and sends requests back to back for a fixed time.
//   TOURVANE_BENCH_KEY=<key> tourvane-backend-load --mode read|insert|health
//                         [--port 54321] [--threads 8] [--seconds 5] [--rows 1000]
// The key comes from the environment so it never shows in a process list.
#include <utility> // boost 1.74 asio uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

int main(int argc, char** argv) {
    std::string port = "54321", key, mode = "read";
    int threads = 8, seconds = 5, rows = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--port")
            port = v;
        else if (a == "--mode")
            mode = v;
        else if (a == "--threads")
            threads = std::atoi(v.c_str());
        else if (a == "--seconds")
            seconds = std::atoi(v.c_str());
        else if (a == "--rows")
            rows = std::atoi(v.c_str());
    }
    if (const char* k = std::getenv("TOURVANE_BENCH_KEY"))
        key = k;
    if (key.empty() || (mode != "read" && mode != "insert" && mode != "health")) {
        std::fprintf(stderr, "usage: TOURVANE_BENCH_KEY=... tourvane-backend-load --mode read|insert [--port "
                             "P] [--threads N] [--seconds S] [--rows R]\n");
        return 2;
    }
    std::atomic<long long> done{0}, failed{0};
    std::atomic<bool> stop{false};
    auto run = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            asio::io_context io;
            beast::tcp_stream stream(io);
            stream.connect(asio::ip::tcp::resolver(io).resolve("127.0.0.1", port));
            stream.socket().set_option(asio::ip::tcp::no_delay(true));
            beast::flat_buffer buffer;
            std::mt19937 random(static_cast<unsigned>(t + 1));
            long long counter = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                http::request<http::string_body> req;
                req.version(11);
                req.set(http::field::host, "127.0.0.1");
                req.set("apikey", key);
                req.set(http::field::authorization, "Bearer " + key);
                if (mode == "health") {
                    req.method(http::verb::get);
                    req.target("/auth/v1/health");
                } else if (mode == "read") {
                    req.method(http::verb::get);
                    req.target("/rest/v1/notifications?select=*&id=eq.bench-" +
                               std::to_string(random() % rows + 1));
                } else {
                    req.method(http::verb::post);
                    req.target("/rest/v1/notifications");
                    req.set(http::field::content_type, "application/json");
                    req.set("Prefer", "return=minimal");
                    req.body() = "{\"id\":\"bench-ins-" + run + "-" + std::to_string(t) + "-" +
                                 std::to_string(++counter) +
                                 "\",\"user_id\":\"bench\",\"title\":\"Load\",\"message\":\"x\"}";
                    req.prepare_payload();
                }
                beast::error_code ec;
                http::write(stream, req, ec);
                http::response<http::string_body> res;
                if (!ec)
                    http::read(stream, buffer, res, ec);
                if (ec) {
                    failed++;
                    break;
                }
                (res.result_int() < 300 ? done : failed)++;
            }
        });
    }
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& w : workers)
        w.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("requests=%lld failed=%lld seconds=%.2f rps=%.0f\n", done.load(), failed.load(), elapsed,
                done.load() / elapsed);
    return failed.load() > 0 ? 1 : 0;
}
