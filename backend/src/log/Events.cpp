/*
 * Builds one UTC-stamped line from local data, then holds a process-wide mutex just for the single
 * write to stderr, so lines from concurrent threads do not interleave.
 */
#include "log/Events.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace tv::log {

void line(std::string_view component, std::string_view text) {
    static std::mutex mutex;
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string out;
    // The stamp takes 20 bytes, brackets and spaces 4, the newline 1: 25 in all, within the 40
    // spare.
    out.reserve(text.size() + component.size() + 40);
    out.append(stamp).append(" [").append(component).append("] ");
    // One event, one line: fold any line breaks from database messages.
    for (char c : text)
        out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    out.push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(out.data(), 1, out.size(), stderr);
}

} // namespace tv::log
