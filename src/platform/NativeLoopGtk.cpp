#include "platform/NativeLoop.h"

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

namespace {

struct Task {
    std::function<void()> run;
};

gboolean run_task(gpointer data) {
    static_cast<Task*>(data)->run();
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
    delete static_cast<Task*>(data);
}

} // namespace

ErrorOr<std::unique_ptr<NativeLoop>> NativeLoop::create() {
    if (!gtk_init_check(nullptr, nullptr))
        return Error::with_kind("Display", "cannot open the display");
    auto loop = std::unique_ptr<NativeLoop>(new NativeLoop);
    loop->m_impl = std::make_unique<Impl>();
    loop->m_impl->loop = g_main_loop_new(nullptr, FALSE);
    return loop;
}

bool NativeLoop::is_main_thread() {
    return ::syscall(SYS_gettid) == ::getpid();
}

NativeLoop::~NativeLoop() {
    for (auto source : m_impl->signal_sources) {
        if (source)
            g_source_remove(source);
    }
    g_main_loop_unref(m_impl->loop);
}

ErrorOr<void> NativeLoop::post(std::function<void()> task) {
    if (!m_impl->accepting.load())
        return Error::with_kind("EventLoopClosed", "the event loop takes no more messages");
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task{std::move(task)}, delete_task);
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
    auto on_signal = [](gpointer data) -> gboolean {
        auto& impl = *static_cast<Impl*>(data);
        if (impl.on_termination)
            impl.on_termination();
        return G_SOURCE_CONTINUE;
    };
    m_impl->signal_sources[0] = g_unix_signal_add(SIGTERM, on_signal, m_impl.get());
    m_impl->signal_sources[1] = g_unix_signal_add(SIGINT, on_signal, m_impl.get());
}

} // namespace tourvane
