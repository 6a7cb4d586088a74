/*
 * Runs a GMainLoop on GLib's default context and feeds it tasks from other threads. Tasks posted
 * before run() wait in the queue, and run() posts its own first task the same way before it
 * blocks. Once the loop returns, `accepting` turns false and post() reports an error.
 */
#include "platform/NativeLoop.h"
#include "common/GuardedCallbacks.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tourvane {

struct NativeLoop::Impl {
    GMainLoop* loop{nullptr};
    std::atomic<bool> accepting{true};
    std::function<void()> on_termination;
    guint signal_sources[2]{};
};

ErrorOr<std::unique_ptr<NativeLoop>> NativeLoop::create() {
    if (!gtk_init_check(nullptr, nullptr))
        return Error::with_kind("Display", "cannot open the display");
    auto loop = std::unique_ptr<NativeLoop>(new NativeLoop);
    loop->m_impl = std::make_unique<Impl>();
    loop->m_impl->loop = g_main_loop_new(nullptr, FALSE);
    return loop;
}

bool NativeLoop::is_main_thread() {
    // On Linux the initial thread's id equals the process id; other threads have different ones.
    return ::syscall(SYS_gettid) == ::getpid();
}

NativeLoop::~NativeLoop() {
    // The signal callbacks hold a raw pointer to Impl, so their sources go before it does. An id
    // of 0 means none was installed.
    for (auto source : m_impl->signal_sources) {
        if (source)
            g_source_remove(source);
    }
    g_main_loop_unref(m_impl->loop);
}

ErrorOr<void> NativeLoop::post(std::function<void()> task) {
    if (!m_impl->accepting.load())
        return Error::with_kind("EventLoopClosed", "the event loop takes no more messages");
    // Default priority rather than idle priority, so redraws do not hold posted tasks back.
    add_idle_guarded("a posted task", std::move(task), G_PRIORITY_DEFAULT);
    return {};
}

void NativeLoop::run(std::function<void()> on_first_iteration) {
    post(std::move(on_first_iteration)).release_value();
    g_main_loop_run(m_impl->loop);
    m_impl->accepting.store(false);
}

void NativeLoop::quit() {
    g_main_loop_quit(m_impl->loop);
}

void NativeLoop::set_termination_handler(std::function<void()> handler) {
    m_impl->on_termination = std::move(handler);
    auto on_signal = [impl = m_impl.get()] {
        if (impl->on_termination)
            impl->on_termination();
    };
    m_impl->signal_sources[0] = add_unix_signal_guarded(SIGTERM, "the termination signal", on_signal);
    m_impl->signal_sources[1] = add_unix_signal_guarded(SIGINT, "the interrupt signal", on_signal);
}

} // namespace tourvane
