/*
 * Ends the process with a report on standard error when a failure cannot be handed back. Escaped
 * exceptions arrive through the terminate handler and go on to fatal_stop, which names the calling
 * thread from its thread-local identity, writes the report and aborts. A failed operator new takes
 * a separate path that needs no heap. prepare_process_for_fatal_stops must run on the main thread,
 * since it gives the caller that identity, and before any exception can escape.
 */
#include "main/FatalReport.h"

#include "common/ErrorOr.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace tourvane {

namespace {

// Starts at 2 because the main thread holds 1.
std::atomic<unsigned long> s_next_thread_number{2};
std::atomic<bool> s_first_report_written{false};
thread_local ThreadIdentity s_current_thread_identity;

// Repeats after a partial write and gives up on an error, as there is nowhere left to report it.
void write_all(int fd, char const* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Rethrowing is how the handler reaches the exception's text. Anything not derived from
// std::exception, or a terminate without an exception, keeps the general message. The position
// reported is the call below, not the place of the throw.
[[noreturn]] void on_terminate() {
    std::string message = "uncaught exception";
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (std::exception const& exception) {
            message = exception.what();
        } catch (...) {
        }
    }
    fatal_stop(message);
}

} // namespace

unsigned long allocate_thread_number() {
    // Relaxed order is enough: the numbers must only differ, and no other data is published
    // through them.
    return s_next_thread_number.fetch_add(1, std::memory_order_relaxed);
}

void set_current_thread_identity(ThreadIdentity identity) {
    s_current_thread_identity = std::move(identity);
}

// On Linux the thread id equals the process id only in the first thread. The reference is to the
// calling thread's own storage, so it must not outlive that thread.
ThreadIdentity const& current_thread_identity() {
    // The process's first thread is "main" even before anyone named it.
    if (s_current_thread_identity.name.empty() && ::syscall(SYS_gettid) == ::getpid())
        s_current_thread_identity = {"main", 1};
    return s_current_thread_identity;
}

void prepare_process_for_fatal_stops() {
    set_current_thread_identity({"main", 1});
    std::set_terminate(on_terminate);
    // Writing to a closed pipe then fails with EPIPE instead of killing the process without a
    // report.
    std::signal(SIGPIPE, SIG_IGN);
}

std::string format_fatal_report(ThreadIdentity const& thread, std::string const& message,
                                std::source_location where) {
    std::string name = thread.name.empty() ? std::string("<unnamed>") : thread.name;
    std::string report = "\nthread '" + name + "' (" + std::to_string(thread.number) + ") panicked at " +
                         where.file_name() + ":" + std::to_string(where.line()) + ":" +
                         std::to_string(where.column()) + ":\n" + message + "\n";
    return report;
}

void fatal_stop(std::string const& message, std::source_location where) {
    std::string report = format_fatal_report(current_thread_identity(), message, where);
    // The exchange returns the old value, so exactly one thread sees itself as first even when
    // several fail at once.
    bool first = !s_first_report_written.exchange(true);
    // Only presence counts: a value of 0 or an empty one also asks for the backtrace.
    bool wants_backtrace = std::getenv("TOURVANE_BACKTRACE") != nullptr;
    if (first && !wants_backtrace)
        report += "note: run with `TOURVANE_BACKTRACE=1` environment variable to display a backtrace\n";
    write_all(STDERR_FILENO, report.data(), report.size());
    if (wants_backtrace) {
        void* frames[64];
        int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    }
    std::abort();
}

void fatal_allocation_failure(std::size_t size) {
    // Formatted by hand: the heap is exhausted, so nothing here may allocate.
    char buffer[96];
    // The longest text, with a 20-digit size, takes 55 characters and fits the buffer.
    int length = std::snprintf(buffer, sizeof buffer, "memory allocation of %zu bytes failed\n", size);
    if (length > 0)
        write_all(STDERR_FILENO, buffer, static_cast<std::size_t>(length));
    std::abort();
}

} // namespace tourvane

// An exhausted heap never unwinds: operator new reports the size and aborts.
void* operator new(std::size_t size) {
    // malloc may return null for zero bytes, which would be mistaken for an exhausted heap, so one
    // byte is requested.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    tourvane::fatal_allocation_failure(size);
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* memory) noexcept {
    // Memory from the operators above comes from malloc, so every form of delete here must end in
    // free.
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
