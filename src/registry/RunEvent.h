// The events of the application's run, delivered on the main thread to every registry entry in
// registry order, then to the application itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tourvane {

struct RunEvent {
    enum class Kind {
        Ready,         // the loop's first iteration; once per process
        ExitRequested, // the last window closed or requestExit(); a hook may prevent the exit
        Exit,          // the last event of the run; once per process
        WindowDestroyed,
    };

    explicit RunEvent(Kind kind, std::optional<std::int32_t> exit_code = std::nullopt,
                      std::string window_label = {})
        : kind(kind), exit_code(exit_code), window_label(std::move(window_label)) {}

    Kind kind;
    // ExitRequested: the code given to requestExit(), none when the last window closed. It
    // reaches the hooks only; it never becomes the exit status.
    std::optional<std::int32_t> exit_code;
    // WindowDestroyed: the window's label.
    std::string window_label;

    // ExitRequested: a hook that must keep the application running calls this before returning.
    void prevent_exit() { m_exit_prevented = true; }
    bool exit_prevented() const { return m_exit_prevented; }

private:
    bool m_exit_prevented{false};
};

} // namespace tourvane
