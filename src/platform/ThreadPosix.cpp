#include "platform/Thread.h"

#include "main/FatalReport.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace tourvane {

struct JoinableThread::Handle {
    pthread_t thread{};
    bool joined{false};
};

namespace {

// Stack-overflow guard: a fault inside the guard area below a thread's stack is reported as an
// overflow of that thread instead of a bare segmentation fault.
struct OverflowGuard {
    std::uintptr_t low{0};
    std::uintptr_t high{0};
    char message[192]{};
    std::size_t message_length{0};
};

thread_local OverflowGuard s_overflow_guard;
// The handler runs on this alternate stack: the thread's own stack is exhausted.
thread_local std::array<char, 64 * 1024> s_signal_stack;

void on_fault(int signal_number, siginfo_t* info, void*) {
    auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    auto const& guard = s_overflow_guard;
    if (guard.high != 0 && address >= guard.low && address < guard.high) {
        ssize_t ignored = ::write(STDERR_FILENO, guard.message, guard.message_length);
        (void)ignored;
        std::abort();
    }
    // Not an overflow: let the default action happen when the instruction faults again.
    ::signal(signal_number, SIG_DFL);
}

void install_overflow_guard(std::string const& name, unsigned long number) {
    static std::once_flag s_handler_installed;
    std::call_once(s_handler_installed, [] {
        struct sigaction action {};
        action.sa_sigaction = on_fault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, nullptr);
        sigaction(SIGBUS, &action, nullptr);
    });
    stack_t alternate{};
    alternate.ss_sp = s_signal_stack.data();
    alternate.ss_size = s_signal_stack.size();
    sigaltstack(&alternate, nullptr);

    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void* stack_low = nullptr;
    std::size_t stack_size = 0;
    std::size_t guard_size = 0;
    pthread_attr_getstack(&attributes, &stack_low, &stack_size);
    pthread_attr_getguardsize(&attributes, &guard_size);
    pthread_attr_destroy(&attributes);
    auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto low = reinterpret_cast<std::uintptr_t>(stack_low);
    // The guard pages sit just below the lowest usable address of the stack.
    s_overflow_guard.low = low - std::max<std::uintptr_t>(guard_size, page);
    s_overflow_guard.high = low + page;
    int length = std::snprintf(
        s_overflow_guard.message, sizeof s_overflow_guard.message,
        "\nthread '%s' (%lu) has overflowed its stack\nfatal runtime error: stack overflow, aborting\n",
        name.c_str(), number);
    s_overflow_guard.message_length = length > 0 ? std::min<std::size_t>(static_cast<std::size_t>(length),
                                                                         sizeof s_overflow_guard.message - 1)
                                                 : 0;
}

struct StartRecord {
    ThreadIdentity identity;
    std::function<void()> body;
};

void* thread_start(void* argument) {
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(argument));
    // Linux keeps 15 bytes of a thread's name; keep its start, as tools like `ps -L` show it.
    std::string system_name = record->identity.name.substr(0, system_thread_name_limit());
    pthread_setname_np(pthread_self(), system_name.c_str());
    install_overflow_guard(record->identity.name, record->identity.number);
    set_current_thread_identity(std::move(record->identity));
    auto body = std::move(record->body);
    record.reset();
    body();
    return nullptr;
}

} // namespace

JoinableThread::JoinableThread(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {
}

JoinableThread::JoinableThread(JoinableThread&&) noexcept = default;

JoinableThread::~JoinableThread() {
    // A thread that nobody joined is left to finish on its own rather than blocking here.
    if (m_handle && !m_handle->joined)
        pthread_detach(m_handle->thread);
}

ErrorOr<void> JoinableThread::join() {
    int result = pthread_join(m_handle->thread, nullptr);
    if (result != 0)
        return Error::from_errno(result);
    m_handle->joined = true;
    return {};
}

ErrorOr<JoinableThread> spawn_thread(ThreadOptions options, std::function<void()> body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int result = pthread_attr_setstacksize(&attributes, options.stack_size);
    if (result != 0) {
        pthread_attr_destroy(&attributes);
        return Error::from_errno(result);
    }
    auto record = std::make_unique<StartRecord>(
        StartRecord{{std::move(options.name), allocate_thread_number()}, std::move(body)});
    auto handle = std::make_unique<JoinableThread::Handle>();
    result = pthread_create(&handle->thread, &attributes, thread_start, record.get());
    pthread_attr_destroy(&attributes);
    if (result != 0)
        return Error::from_errno(result);
    (void)record.release(); // the new thread owns it now
    return JoinableThread(std::move(handle));
}

std::string current_system_thread_name() {
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

std::size_t current_thread_stack_size() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

std::size_t system_thread_name_limit() {
    return 15;
}

} // namespace tourvane
