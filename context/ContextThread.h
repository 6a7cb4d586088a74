// Builds the application context on a thread of its own.
//
// build_application_context() is one large routine; it never runs on the main thread's stack.
// create_application_context() starts a dedicated thread with an 8 MiB stack, runs the builder
// there, waits for the thread to end and takes the finished context over whole. Every failure
// on the way is a fatal stop (FatalReport.h).
//
//     ApplicationContext context = create_application_context();
#pragma once

#include "ApplicationContext.h"

#include <cstddef>
#include <functional>

namespace tourvane {

// The thread's fixed name (32 characters; Linux keeps its first 15 bytes).
inline constexpr char const s_context_thread_name[] = "creating generated app's context";
inline constexpr std::size_t s_context_thread_stack_size = 8 * 1024 * 1024;

ApplicationContext create_application_context();

// The same hand-off with the builder and front end given, for tests.
ApplicationContext
create_application_context_with(EmbeddedFrontEnd,
                                std::function<ApplicationContext(EmbeddedFrontEnd)> const& build);

} // namespace tourvane
