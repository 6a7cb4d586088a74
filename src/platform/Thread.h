// Starting a thread with an explicit stack size and a name.
//
//     auto thread = TRY(spawn_thread({ .name = "worker", .stack_size = 8 * 1024 * 1024 }, [] { work(); }));
//     TRY(thread.join());
//
// The name is given to the operating system (Linux keeps the first 15 bytes) and, in full, to
// the fatal-stop report of anything that fails on the thread.
#pragma once

#include "common/ErrorOr.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tourvane {

struct ThreadOptions {
    std::string name;
    std::size_t stack_size{0};
};

class JoinableThread {
public:
    struct Handle;
    explicit JoinableThread(std::unique_ptr<Handle>);
    JoinableThread(JoinableThread&&) noexcept;
    ~JoinableThread();

    ErrorOr<void> join();

private:
    std::unique_ptr<Handle> m_handle;
};

ErrorOr<JoinableThread> spawn_thread(ThreadOptions, std::function<void()> body);

// The name the operating system holds for the calling thread.
std::string current_system_thread_name();
// The size of the calling thread's stack as the system reports it.
std::size_t current_thread_stack_size();
// The longest thread name the operating system keeps, in bytes.
std::size_t system_thread_name_limit();

} // namespace tourvane
