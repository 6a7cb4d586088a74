/*
 * Runs the context hand-off with builders supplied by the tests and checks what can be observed
 * from outside. The first test lets a real build finish and compares the thread's name, identity
 * and stack size with the declared constants. The death tests end the process in a child and match
 * its exit signal and error output. They cover a builder that stops, a builder that exhausts its
 * stack and a thread that cannot be started.
 */
#include "ContextThread.h"

#include "platform/Thread.h"
#include "main/FatalReport.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

namespace tourvane {
namespace {

// The builder writes to these locals through references without locks. That is sound because
// create_application_context_with() joins the thread before returning, so the writes are finished
// and visible when the checks run.
TEST(ContextThread, BuildsOnANamedThreadWithAnEightMebibyteStack) {
    std::string system_name;
    std::string report_name;
    std::size_t stack_size = 0;
    pthread_t builder_thread{};
    bool main_waited = false;
    auto context = create_application_context_with(compiled_in_front_end(), [&](EmbeddedFrontEnd front_end) {
        system_name = current_system_thread_name();
        report_name = current_thread_identity().name;
        stack_size = current_thread_stack_size();
        builder_thread = pthread_self();
        auto built = build_application_context(front_end);
        main_waited = true;
        return built;
    });
    EXPECT_TRUE(main_waited);
    EXPECT_FALSE(pthread_equal(builder_thread, pthread_self()));
    EXPECT_EQ(std::string_view(s_context_thread_name).size(), 32u);
    EXPECT_EQ(report_name, s_context_thread_name);
    // Linux keeps 15 bytes of a thread name: the start of the fixed name.
    EXPECT_EQ(system_name, std::string(s_context_thread_name).substr(0, 15));
    EXPECT_EQ(stack_size, 8u * 1024 * 1024);
    ASSERT_TRUE(context.configuration);
    EXPECT_EQ(context.configuration->product_name, "Tourvane");
}

class ContextThreadDeathTest : public testing::Test {
protected:
    // A fresh process per death test: a forked child would reuse the stacks of earlier threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The stop happens inside the builder, so the report must carry the context thread's name and a
// location in this test file, not in ContextThread.cpp.
TEST_F(ContextThreadDeathTest, AFailingBuildReportsOnTheContextThreadAndAborts) {
    EXPECT_EXIT(
        {
            create_application_context_with(compiled_in_front_end(),
                                            [](EmbeddedFrontEnd) -> ApplicationContext {
                                                fatal_stop("the compiled-in version is not a version");
                                            });
        },
        testing::KilledBySignal(SIGABRT),
        "\nthread 'creating generated app's context' \\([0-9]+\\) panicked at "
        "[^\n]*ContextThreadTest.cpp:[0-9]+:[0-9]+:\n"
        "the compiled-in version is not a version\n");
}

// Deep enough to exhaust any stack; each frame keeps a buffer the optimiser cannot drop.
[[gnu::noinline]] std::size_t recurse(std::size_t depth, std::size_t limit) {
    volatile char frame[1024];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (depth >= limit)
        return frame[0];
    // Adding to the result after the call keeps this from being a tail call, which could be turned
    // into a loop that uses no stack. At 1024 bytes or more per frame, 8 MiB is gone within 8192
    // levels, far short of the 2^40 limit.
    return recurse(depth + 1, limit) + frame[depth % sizeof frame];
}

TEST_F(ContextThreadDeathTest, OverflowingTheEightMebibyteStackIsReported) {
    // Volatile, so the compiler cannot work out the recursion's depth or result in advance.
    volatile std::size_t limit = static_cast<std::size_t>(1) << 40;
    EXPECT_EXIT(
        {
            create_application_context_with(compiled_in_front_end(), [&](EmbeddedFrontEnd front_end) {
                if (recurse(0, limit) == 42)
                    std::puts("unreachable");
                return build_application_context(front_end);
            });
        },
        testing::KilledBySignal(SIGABRT),
        "^\nthread 'creating generated app's context' \\([0-9]+\\) has overflowed its stack\n"
        "fatal runtime error: stack overflow, aborting\n$");
}

// The limit is the current size plus 2 MiB, less than the 8 MiB stack needs, so starting the
// thread fails. It applies only to the death test's child process. The identity is set first so
// that the expected header can name thread 'main' with number 1.
TEST_F(ContextThreadDeathTest, AThreadTheSystemRefusesIsAFatalStopOnMain) {
    EXPECT_EXIT(
        {
            set_current_thread_identity({"main", 1});
            // Leave too little address space for an 8 MiB stack.
            rlimit limit{};
            FILE* status = std::fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (!status || std::fscanf(status, "%lu", &pages) != 1)
                std::abort();
            std::fclose(status);
            limit.rlim_cur = limit.rlim_max = pages * 4096 + 2 * 1024 * 1024;
            setrlimit(RLIMIT_AS, &limit);
            create_application_context_with(compiled_in_front_end(), build_application_context);
        },
        testing::KilledBySignal(SIGABRT),
        "\nthread 'main' \\(1\\) panicked at [^\n]*ContextThread.cpp:[0-9]+:[0-9]+:\n"
        "unable to create thread with 8MiB stack: [^\n]+\\(os error [0-9]+\\)\n");
}

} // namespace
} // namespace tourvane
