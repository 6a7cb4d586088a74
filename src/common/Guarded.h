// Runs code called from C (a GLib or WebKit callback, a thread's entry function). An exception
// must never cross into C, where it would end the program: it is logged with the place and the
// work ends there; whoever waits for an answer gets the error of the dropped call instead.
//
//     run_guarded("a background task", [&] { work(); });
// Callbacks handed to GLib, GTK or WebKit are registered through GuardedCallbacks.h, which does this.
#pragma once

#include "common/Log.h"

#include <exception>
#include <string>

namespace tourvane {

template <typename Work> void run_guarded(char const* where, Work&& work) noexcept {
    try {
        work();
    } catch (std::exception const& error) {
        log_line("Shell", std::string(where) + " stopped on an unexpected error: " + error.what());
    } catch (...) {
        log_line("Shell", std::string(where) + " stopped on an unexpected error");
    }
}

} // namespace tourvane
