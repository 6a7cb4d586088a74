/*
 * Gathers a request's phases into one text: the constructor starts the clock, each mark appends
 * the microseconds since the mark before it, and finish logs them with the total.
 */
#include "ipc/IpcTiming.h"

#include "common/Log.h"

#include <cstdlib>

namespace tourvane {

bool IpcTiming::enabled() {
    // Looked up on the first call only, so changing the environment later has no effect.
    static bool const on = std::getenv("TOURVANE_IPC_TIMING") != nullptr;
    return on;
}

IpcTiming::IpcTiming(std::string command) {
    if (!enabled())
        return;
    m_command = std::move(command);
    m_started = m_last = std::chrono::steady_clock::now();
}

void IpcTiming::mark(char const* phase) {
    if (!enabled())
        return;
    auto now = std::chrono::steady_clock::now();
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - m_last).count();
    m_phases += (m_phases.empty() ? "" : ", ") + std::string(phase) + " " + std::to_string(micros) + " µs";
    // Reuses the time taken before the text was built, so that formatting counts towards the next
    // phase.
    m_last = now;
}

void IpcTiming::finish() {
    if (!enabled())
        return;
    auto total =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_started);
    log_line("IPC",
             "timing " + m_command + ": " + m_phases + " (in all " + std::to_string(total.count()) + " µs)");
}

} // namespace tourvane
