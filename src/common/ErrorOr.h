// ErrorOr<T>: the one result type of the native shell.
//
// Fallible functions return ErrorOr<T> (or ErrorOr<void>) instead of throwing, so that no
// exception ever crosses a GLib or WebKit callback. Propagate with TRY:
//
//     ErrorOr<Window> make_window() {
//         auto description = TRY(read_description());
//         return Window { description };
//     }
//
// MUST(expression) is for failures that cannot happen or that are fatal: it turns an error
// into a fatal stop (FatalReport.h) at the caller's source position.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tourvane {

// An error is a kind (a short stable name, shown as the "debug form" in fatal reports)
// and a human-readable message.
class Error {
public:
    static Error from_message(std::string message) { return Error("Error", std::move(message)); }
    static Error with_kind(std::string kind, std::string message) {
        return Error(std::move(kind), std::move(message));
    }
    // An error whose debug form lists several texts: Kind("a", "b"); its message is "a: b".
    static Error with_details(std::string kind, std::vector<std::string> details);
    // An error carrying an errno value, written as "<text> (os error N)".
    static Error from_errno(int code);

    std::string const& kind() const { return m_kind; }
    std::string const& message() const { return m_message; }

    // The error's debug form: Kind("message"), or Kind("a", "b") for several details.
    std::string debug_text() const;

private:
    Error(std::string kind, std::string message) : m_kind(std::move(kind)), m_message(std::move(message)) {}

    std::string m_kind;
    std::string m_message;
    std::vector<std::string> m_details;
};

template <typename T> class [[nodiscard]] ErrorOr {
public:
    ErrorOr(T value) : m_value(std::move(value)) {}
    ErrorOr(Error error) : m_value(std::move(error)) {}
    template <typename U>
    requires(std::is_convertible_v<U, T> && !std::is_same_v<std::decay_t<U>, Error> &&
             !std::is_same_v<std::decay_t<U>, T>) ErrorOr(U&& value)
        : m_value(T(std::forward<U>(value))) {}

    bool is_error() const { return std::holds_alternative<Error>(m_value); }
    Error const& error() const { return std::get<Error>(m_value); }
    Error release_error() { return std::get<Error>(std::move(m_value)); }
    T& value() { return std::get<T>(m_value); }
    T const& value() const { return std::get<T>(m_value); }
    T release_value() { return std::get<T>(std::move(m_value)); }

private:
    std::variant<T, Error> m_value;
};

template <> class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error) : m_error(std::move(error)) {}

    bool is_error() const { return m_error.has_value(); }
    Error const& error() const { return *m_error; }
    Error release_error() { return std::move(*m_error); }
    void release_value() {}

private:
    std::optional<Error> m_error;
};

// Defined in main/FatalReport.cpp; declared here so MUST needs no further include.
[[noreturn]] void fatal_stop(std::string const& message, std::source_location where);

} // namespace tourvane

// GCC/Clang statement expressions keep TRY usable inside expressions.
#define TRY(expression)                                                                                      \
    ({                                                                                                       \
        auto _tourvane_result = (expression);                                                                \
        if (_tourvane_result.is_error())                                                                     \
            return _tourvane_result.release_error();                                                         \
        _tourvane_result.release_value();                                                                    \
    })

#define MUST(expression)                                                                                     \
    ({                                                                                                       \
        auto _tourvane_result = (expression);                                                                \
        if (_tourvane_result.is_error())                                                                     \
            ::tourvane::fatal_stop("called `Result::unwrap()` on an `Err` value: " +                         \
                                       _tourvane_result.error().debug_text(),                                \
                                   std::source_location::current());                                         \
        _tourvane_result.release_value();                                                                    \
    })
