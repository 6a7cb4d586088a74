// The event loop on the main thread: the store of open windows, the proxy through which other
// threads reach the main thread, and the decision of when the run ends.
//
//     auto loop = EventLoop::create();          // on the main thread, else a fatal stop
//     loop->post([] { /* runs on the main thread */ });
//     loop->request_exit(3);                    // from any thread
//     loop->run(on_run_event);                  // never returns: the process ends with 0
#pragma once

#include "common/ErrorOr.h"
#include "platform/NativeLoop.h"
#include "platform/NativeWindow.h"
#include "registry/RunEvent.h"

#include <functional>
#include <future>
#include <map>
#include <memory>

namespace tourvane {

class EventLoop {
public:
    // A display that cannot be opened is an error; a call off the main thread a fatal stop.
    static ErrorOr<std::unique_ptr<EventLoop>>
    create(std::source_location where = std::source_location::current());

    // Queues a task for the main thread; fails once the loop takes no more messages.
    ErrorOr<void> post(std::function<void()> task);

    // Runs `task` on the main thread and waits for its result; on the main thread it runs at once.
    template <typename Result> ErrorOr<Result> run_on_main_thread(std::function<Result()> task) {
        if (NativeLoop::is_main_thread())
            return task();
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        TRY(post([promise, task = std::move(task)] { promise->set_value(task()); }));
        return future.get();
    }

    // Asks the loop to end; the code reaches the exit hooks only, never the exit status.
    ErrorOr<void> request_exit(std::int32_t code);

    void add_window(std::unique_ptr<NativeWindow>);
    NativeWindow* window(std::string const& label) const;
    std::size_t window_count() const { return m_windows.size(); }

    // Runs until the exit is decided, delivers the Exit event and ends the process with 0.
    [[noreturn]] void run(std::function<void(RunEvent&)> on_run_event);

    // Quit and termination signals: the Exit event (with no ExitRequested that could prevent
    // it), then the process ends with status 0.
    [[noreturn]] void terminate();

private:
    EventLoop() = default;
    void deliver(RunEvent&);
    void handle_exit_request(std::optional<std::int32_t> code);
    void remove_window(std::string const& label);
    void deliver_exit_event();

    std::unique_ptr<NativeLoop> m_native_loop;
    std::map<std::string, std::unique_ptr<NativeWindow>> m_windows;
    std::function<void(RunEvent&)> m_on_run_event;
    bool m_exit_decided{false};
    bool m_exit_delivered{false};
};

} // namespace tourvane
