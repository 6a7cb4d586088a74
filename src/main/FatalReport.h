// The fatal stop: how the native shell ends when something fails that is not handed back
// as a value.
//
// The failing thread writes a report to standard error and the process ends through abort()
// (SIGABRT), with nothing unwound and no exit hook run:
//
//     <empty line>
//     thread 'main' (1) panicked at src/main/Startup.cpp:42:5:
//     <message>
//     note: run with `TOURVANE_BACKTRACE=1` environment variable to display a backtrace
//
// The note appears on the first report of the process only; with TOURVANE_BACKTRACE set, a
// backtrace is written in its place. An exhausted heap writes only
// "memory allocation of N bytes failed" and aborts.
//
// Every thread the shell starts registers its name with set_current_thread_identity() so the
// report can name it; the main thread is "main" with number 1.
#pragma once

#include <cstddef>
#include <source_location>
#include <string>

namespace tourvane {

struct ThreadIdentity {
    std::string name;
    unsigned long number{0};
};

// Gives the next process-wide thread number (the main thread has 1).
unsigned long allocate_thread_number();

void set_current_thread_identity(ThreadIdentity identity);
ThreadIdentity const& current_thread_identity();

// Installs the process-wide pieces of the fatal stop: the main thread's identity, a terminate
// handler that turns an escaped exception into a report, and SIGPIPE ignored.
void prepare_process_for_fatal_stops();

// The text of a report, without the backtrace note (exposed for tests).
std::string format_fatal_report(ThreadIdentity const&, std::string const& message, std::source_location);

[[noreturn]] void fatal_stop(std::string const& message,
                             std::source_location where = std::source_location::current());
[[noreturn]] void fatal_allocation_failure(std::size_t size);

} // namespace tourvane
