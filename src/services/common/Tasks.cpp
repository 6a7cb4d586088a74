/*
 * Runs tasks on detached threads or hands them to the main thread, through the guarded helpers.
 * SerialWorker puts its tasks into a queue under a lock, and one thread, started by the first
 * accepted task, takes them out in order. That thread shares ownership of the State, so the queue
 * outlives the worker object.
 */
#include "services/common/Tasks.h"
#include "common/GuardedCallbacks.h"

#include "common/Guarded.h"

#include <condition_variable>
#include <deque>
#include <glib.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace tourvane {

void run_in_background(std::function<void()> task) {
    std::thread([task = std::move(task)]() mutable {
        run_guarded("a background task", task);
        // The task and the calls it holds go here, inside the guard of the thread.
        task = nullptr;
    }).detach();
}

void run_on_main_thread(std::function<void()> task) {
    invoke_guarded("a main-thread task", std::move(task));
}

struct SerialWorker::State {
    std::string thread_name;
    std::size_t capacity;
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::function<void()>> tasks;
    bool started{false};
};

SerialWorker::SerialWorker(std::string thread_name, std::size_t capacity)
    : m_state(std::make_shared<State>()) {
    m_state->thread_name = std::move(thread_name);
    m_state->capacity = capacity;
}

bool SerialWorker::try_run(std::function<void()> task) {
    std::lock_guard guard(m_state->lock);
    // Only waiting tasks count, since the thread removes a task before running it: with a capacity
    // of 64, one can run while 64 wait.
    if (m_state->tasks.size() >= m_state->capacity)
        return false;
    m_state->tasks.push_back(std::move(task));
    if (!m_state->started) {
        m_state->started = true;
        std::thread([state = m_state] {
            // Linux takes at most 15 characters plus the final zero and refuses a longer name
            // outright, hence the cut.
            pthread_setname_np(pthread_self(), state->thread_name.substr(0, 15).c_str());
            for (;;) {
                std::function<void()> next;
                {
                    // The lock covers only the removal, so try_run() can queue more while a task
                    // runs.
                    std::unique_lock guard(state->lock);
                    state->arrived.wait(guard, [&] { return !state->tasks.empty(); });
                    next = std::move(state->tasks.front());
                    state->tasks.pop_front();
                }
                run_guarded("a serial task", next);
                next = nullptr;
            }
        }).detach();
    }
    m_state->arrived.notify_one();
    return true;
}

} // namespace tourvane
