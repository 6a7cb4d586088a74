#include "services/common/Tasks.h"

#include "common/Guarded.h"

#include <glib.h>
#include <memory>
#include <thread>

namespace tourvane {

void run_in_background(std::function<void()> task) {
    std::thread([task = std::move(task)]() mutable {
        run_guarded("a background task", task);
        // The task and the calls it holds go here, inside the guard of the thread.
        task = nullptr;
    }).detach();
}

void run_on_main_thread(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            run_guarded("a main-thread task", *static_cast<std::function<void()>*>(data));
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace tourvane
