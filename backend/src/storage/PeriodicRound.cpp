/*
 * Runs round_ on a worker thread and holds mutex_ only around the stopping_ check and the wait, so
 * stop() cuts a pause short but lets a round under way finish.
 */
#include "storage/PeriodicRound.h"

#include <chrono>
#include <exception>

#include "log/Events.h"

namespace tv::storage {

void PeriodicRound::start() {
    stopping_ = false;
    worker_ = std::thread([this] { run(); });
}

void PeriodicRound::stop() {
    {
        // Set under the mutex, or run() could miss the wake between its check and its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void PeriodicRound::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        try {
            round_();
        } catch (const std::exception& e) {
            log::line(component_, std::string("round failed: ") + e.what());
        }
        lock.lock();
        wake_.wait_for(lock, std::chrono::seconds(everySeconds_), [&] { return stopping_; });
    }
}

} // namespace tv::storage
