#pragma once
// A round of work run at start and then every `everySeconds` on a thread of
// its own, until stopped. A round that throws is logged under the component
// and the next one runs on time; stop() wakes the thread and waits for it.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tv::storage {

class PeriodicRound {
public:
    PeriodicRound(std::string component, int everySeconds, std::function<void()> round)
        : component_(std::move(component)), everySeconds_(everySeconds), round_(std::move(round)) {}
    ~PeriodicRound() { stop(); }
    void start();
    void stop();

private:
    void run();
    std::string component_;
    int everySeconds_;
    std::function<void()> round_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tv::storage
