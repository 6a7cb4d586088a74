// Where service work runs: blocking work (files, network, the credential store) on a
// background thread so the main thread never waits; toolkit work (dialogs) on the main thread.
//
//     run_in_background([call] { call.resolve(read()); });
//     run_on_main_thread([call] { show_dialog(call); });
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tourvane {

void run_in_background(std::function<void()>);
void run_on_main_thread(std::function<void()>);

// One thread of its own that runs tasks in the order given, with at most `capacity` tasks
// waiting: for a library that must be used from one thread (libnotify), fed by calls a page may
// send in floods. The thread starts with the first task and lives as long as the process.
//
//     static SerialWorker s_worker("notifications", 64);
//     if (!s_worker.try_run([call] { ... })) call.reject("busy");
class SerialWorker {
public:
    SerialWorker(std::string thread_name, std::size_t capacity);
    // Queues the task; false, with nothing queued, when `capacity` tasks already wait.
    bool try_run(std::function<void()>);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tourvane
