// Where an IPC request's time goes, for measuring the bridge: with TOURVANE_IPC_TIMING set in the
// environment, each scheme request logs one line with the microseconds of its phases; without it
// nothing is measured or logged.
//
//     IpcTiming timing("plugin:app|version");
//     timing.mark("headers");    // time since the previous mark (or the start)
//     ...
//     timing.finish();           // "[IPC] timing plugin:app|version: headers 8 µs, body 3 µs, ..."
#pragma once

#include <chrono>
#include <string>

namespace tourvane {

class IpcTiming {
public:
    explicit IpcTiming(std::string command);
    void mark(char const* phase);
    void finish();

    static bool enabled();

private:
    std::string m_command;
    std::string m_phases;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_last;
};

} // namespace tourvane
