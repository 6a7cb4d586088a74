// The main thread's event loop, as the toolkit runs it.
//
//     auto loop = TRY(NativeLoop::create());          // on the main thread only
//     loop->set_termination_handler([] { ... });      // SIGTERM / SIGINT
//     loop->run([] { /* first iteration: ready */ });  // returns after quit()
//
// post() is the proxy other threads use to reach windows and web views: it queues the task on
// the main thread and wakes the loop.
#pragma once

#include "common/ErrorOr.h"

#include <atomic>
#include <functional>
#include <memory>

namespace tourvane {

class NativeLoop {
public:
    // Fails when the display cannot be opened.
    static ErrorOr<std::unique_ptr<NativeLoop>> create();
    static bool is_main_thread();

    ~NativeLoop();

    // Queues a task for the main thread; fails once the loop has ended and takes no more tasks.
    ErrorOr<void> post(std::function<void()> task);

    // Runs the loop until quit(); `on_first_iteration` runs once, in its first iteration.
    void run(std::function<void()> on_first_iteration);
    void quit();

    // Called on the main thread when the process is asked to terminate (SIGTERM, SIGINT).
    void set_termination_handler(std::function<void()>);

private:
    NativeLoop() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tourvane
