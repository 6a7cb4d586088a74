#pragma once
// A dedicated database connection that LISTENs for the notifications the
// change triggers send, on its own thread, and hands each one to a callback.
// A lost connection is re-opened with a growing pause; notifications sent
// while it was down are lost (subscribers catch up by reading again).
//
//   ChangeFeed feed(dbUri, {"tourvane_changes"}, [](auto channel, auto payload) { ... });
//   feed.start();   // returns at once
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tv::realtime {

class ChangeFeed {
public:
    using Callback = std::function<void(const std::string& channel, const std::string& payload)>;
    ChangeFeed(std::string dbUri, std::vector<std::string> channels, Callback callback)
        : uri_(std::move(dbUri)), channels_(std::move(channels)), callback_(std::move(callback)) {}
    ~ChangeFeed() { stop(); }
    void start();
    void stop();
    bool listening() const { return listening_; }

private:
    void run();
    std::string uri_;
    std::vector<std::string> channels_;
    Callback callback_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> listening_{false};
    std::thread thread_;
};

} // namespace tv::realtime
