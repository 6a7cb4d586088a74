// The one way the shell hands C++ code to GLib, GTK or WebKit as a callback: signal handlers, idle
// and timed tasks, Unix signals, weak references and asynchronous completions all go through these,
// and each runs its handler under run_guarded, so that no C++ exception crosses into C (where it
// would end the program). A test scans the sources for registrations made any other way.
//
//     connect_guarded<gboolean(GtkWidget*, GdkEvent*)>(window, "delete-event",
//         [state](GtkWidget*, GdkEvent*) { return state->on_close(); });
//     add_idle_guarded("a posted task", [task] { task(); });
//     auto [callback, data] = guarded_async("reading a body", [](GObject* source, GAsyncResult* result) { ...
//     }); g_input_stream_read_bytes_async(stream, 4096, G_PRIORITY_DEFAULT, nullptr, callback, data);
#pragma once

#include "common/Guarded.h"

#include <glib-object.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace tourvane {

namespace guarded_detail {

template <typename Handler> struct Boxed {
    char const* where;
    Handler handler;
};

// Runs the handler under the guard; a handler that failed answers the result type's zero value.
template <typename Result, typename Handler, typename... Arguments>
Result call(char const* where, Handler& handler, Arguments&&... arguments) noexcept {
    if constexpr (std::is_void_v<Result>) {
        run_guarded(where, [&] { handler(std::forward<Arguments>(arguments)...); });
    } else {
        Result result{};
        run_guarded(where,
                    [&] { result = static_cast<Result>(handler(std::forward<Arguments>(arguments)...)); });
        return result;
    }
}

template <typename Signature> struct SignalOf;
template <typename Result, typename... Arguments> struct SignalOf<Result(Arguments...)> {
    template <typename Handler> static Result trampoline(Arguments... arguments, gpointer data) {
        auto& boxed = *static_cast<Boxed<Handler>*>(data);
        return call<Result>(boxed.where, boxed.handler, arguments...);
    }
};

} // namespace guarded_detail

// Connects `handler` to `signal` of `instance`. `Signature` is the signal's handler type without
// the trailing user data, e.g. void(GtkDialog*, int); the handler lives as long as the connection.
template <typename Signature, typename Handler>
gulong connect_guarded(gpointer instance, char const* signal, Handler handler,
                       GConnectFlags flags = GConnectFlags(0)) {
    using Box = guarded_detail::Boxed<std::decay_t<Handler>>;
    return g_signal_connect_data(
        instance, signal,
        G_CALLBACK((&guarded_detail::SignalOf<Signature>::template trampoline<std::decay_t<Handler>>)),
        new Box{signal, std::move(handler)}, [](gpointer data, GClosure*) { delete static_cast<Box*>(data); },
        flags);
}

// Runs `task` once on the main loop (at `priority`); `where` names it in the log line of a failure.
template <typename Task>
guint add_idle_guarded(char const* where, Task task, int priority = G_PRIORITY_DEFAULT_IDLE) {
    using Box = guarded_detail::Boxed<std::decay_t<Task>>;
    return g_idle_add_full(
        priority,
        [](gpointer data) -> gboolean {
            auto& boxed = *static_cast<Box*>(data);
            guarded_detail::call<void>(boxed.where, boxed.handler);
            return G_SOURCE_REMOVE;
        },
        new Box{where, std::move(task)}, [](gpointer data) { delete static_cast<Box*>(data); });
}

// Runs `task` once on the main thread's context: at once when called there, otherwise posted.
template <typename Task>
void invoke_guarded(char const* where, Task task, int priority = G_PRIORITY_DEFAULT) {
    using Box = guarded_detail::Boxed<std::decay_t<Task>>;
    g_main_context_invoke_full(
        nullptr, priority,
        [](gpointer data) -> gboolean {
            auto& boxed = *static_cast<Box*>(data);
            guarded_detail::call<void>(boxed.where, boxed.handler);
            return G_SOURCE_REMOVE;
        },
        new Box{where, std::move(task)}, [](gpointer data) { delete static_cast<Box*>(data); });
}

// Calls `handler` on the main loop every time the Unix signal arrives, until the source is removed.
template <typename Handler> guint add_unix_signal_guarded(int signal, char const* where, Handler handler) {
    using Box = guarded_detail::Boxed<std::decay_t<Handler>>;
    return g_unix_signal_add_full(
        G_PRIORITY_DEFAULT, signal,
        [](gpointer data) -> gboolean {
            auto& boxed = *static_cast<Box*>(data);
            guarded_detail::call<void>(boxed.where, boxed.handler);
            return G_SOURCE_CONTINUE;
        },
        new Box{where, std::move(handler)}, [](gpointer data) { delete static_cast<Box*>(data); });
}

// Calls `handler` with the object's address once the object is finalised.
template <typename Handler> void weak_ref_guarded(GObject* object, char const* where, Handler handler) {
    using Box = guarded_detail::Boxed<std::decay_t<Handler>>;
    g_object_weak_ref(
        object,
        [](gpointer data, GObject* gone) {
            std::unique_ptr<Box> boxed(static_cast<Box*>(data));
            guarded_detail::call<void>(boxed->where, boxed->handler, gone);
        },
        new Box{where, std::move(handler)});
}

// A completion for an asynchronous GIO call, called once with the source and the result.
template <typename Handler>
std::pair<GAsyncReadyCallback, gpointer> guarded_async(char const* where, Handler handler) {
    using Box = guarded_detail::Boxed<std::decay_t<Handler>>;
    GAsyncReadyCallback callback = [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Box> boxed(static_cast<Box*>(data));
        guarded_detail::call<void>(boxed->where, boxed->handler, source, result);
    };
    return {callback, new Box{where, std::move(handler)}};
}

} // namespace tourvane
