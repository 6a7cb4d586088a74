#include "ContextThread.h"

#include "main/FatalReport.h"
#include "platform/Thread.h"

#include <atomic>
#include <optional>

namespace tourvane {

namespace {

// The one-shot hand-off between the two threads. Both hold it; the context thread lets go after
// storing the result, so the main thread can tell a thread that ended without finishing.
struct ContextResultSlot {
    std::atomic<int> holders{2};
    std::optional<ApplicationContext> result;
};

} // namespace

ApplicationContext
create_application_context_with(EmbeddedFrontEnd front_end,
                                std::function<ApplicationContext(EmbeddedFrontEnd)> const& build) {
    auto slot = std::make_shared<ContextResultSlot>();
    auto thread =
        spawn_thread({s_context_thread_name, s_context_thread_stack_size}, [slot, front_end, &build] {
            ApplicationContext context = build(front_end);
            slot->result.emplace(std::move(context));
            slot->holders.fetch_sub(1, std::memory_order_acq_rel);
        });
    if (thread.is_error())
        fatal_stop("unable to create thread with 8MiB stack: " + thread.error().message());

    if (auto joined = thread.value().join(); joined.is_error())
        fatal_stop("failed to join thread: " + joined.error().message());

    if (slot->holders.load(std::memory_order_acquire) != 1)
        fatal_stop("threads should not terminate unexpectedly");
    if (!slot->result)
        fatal_stop("called `Option::unwrap()` on a `None` value");
    ApplicationContext context = std::move(*slot->result);
    slot->result.reset();
    return context;
}

ApplicationContext create_application_context() {
    return create_application_context_with(compiled_in_front_end(), build_application_context);
}

} // namespace tourvane
