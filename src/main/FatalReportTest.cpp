/*
 * Checks the report's text directly, and the ways into a fatal stop by letting a child process
 * die. Each death test expects SIGABRT and matches what the child wrote to standard error. The
 * fixture gives them a common start without the backtrace variable.
 */
#include "main/FatalReport.h"

#include "common/ErrorOr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tourvane {
namespace {

TEST(FatalReport, NamesTheThreadItsNumberAndThePosition) {
    // Captured once, so the expected text is built from the same line and column as the report.
    auto where = std::source_location::current();
    auto report = format_fatal_report({"main", 1}, "something failed", where);
    EXPECT_EQ(report, "\nthread 'main' (1) panicked at " + std::string(where.file_name()) + ":" +
                          std::to_string(where.line()) + ":" + std::to_string(where.column()) +
                          ":\nsomething failed\n");
}

TEST(ErrorDebugForm, IsTheKindWithTheQuotedMessage) {
    EXPECT_EQ(Error::with_kind("PluginInitialization", "updater").debug_text(),
              "PluginInitialization(\"updater\")");
    // Without a kind the form falls back to "Error", and quotes within the message are escaped.
    EXPECT_EQ(Error::from_message("say \"hi\"").debug_text(), "Error(\"say \\\"hi\\\"\")");
}

class FatalReportDeathTest : public testing::Test {
protected:
    void SetUp() override {
        // This style runs the test binary again for the child, so the first-report flag starts out
        // unset and no threads are carried over.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A variable inherited from the developer's shell would replace the note that the first
        // death test expects.
        unsetenv("TOURVANE_BACKTRACE");
    }
};

TEST_F(FatalReportDeathTest, WritesTheReportWithTheHintOnceThenAborts) {
    // The pattern is anchored at both ends, so any further output would fail the test.
    EXPECT_EXIT(
        {
            set_current_thread_identity({"main", 1});
            fatal_stop("Failed to setup app: no display");
        },
        testing::KilledBySignal(SIGABRT),
        "^\nthread 'main' \\(1\\) panicked at [^\n]*FatalReportTest.cpp:[0-9]+:[0-9]+:\n"
        "Failed to setup app: no display\n"
        "note: run with `TOURVANE_BACKTRACE=1` environment variable to display a backtrace\n$");
}

TEST_F(FatalReportDeathTest, MustTurnsAnErrorIntoTheUnwrapReport) {
    // EIO is error 5 on Linux, which gives the number in the expected text.
    auto failing = []() -> ErrorOr<int> { return Error::from_errno(EIO); };
    EXPECT_EXIT(
        {
            set_current_thread_identity({"main", 1});
            (void)MUST(failing());
        },
        testing::KilledBySignal(SIGABRT),
        "called `Result::unwrap\\(\\)` on an `Err` value: Os\\(\"Input/output error \\(os error 5\\)\"\\)\n");
}

TEST_F(FatalReportDeathTest, AnEscapedExceptionIsAFatalStopNotAnUnwind) {
    // The worker never sets an identity and is not the first thread, so it is reported as unnamed.
    // The message shows that the terminate handler recovered the exception's text.
    EXPECT_EXIT(
        {
            prepare_process_for_fatal_stops();
            std::thread worker([] { throw std::runtime_error("escaped from a callback"); });
            worker.join();
        },
        testing::KilledBySignal(SIGABRT),
        "\nthread '<unnamed>' \\([0-9]+\\) panicked at [^\n]*\nescaped from a callback\n");
}

TEST_F(FatalReportDeathTest, ExhaustedHeapWritesOnlyTheAllocationLine) {
    // The volatile pointer keeps the compiler from dropping the unused allocation. 1 << 62 is the
    // 4611686018427387904 in the expected line, far beyond what malloc can supply.
    EXPECT_EXIT(
        {
            auto* volatile memory = new char[static_cast<std::size_t>(1) << 62];
            (void)memory;
        },
        testing::KilledBySignal(SIGABRT), "^memory allocation of 4611686018427387904 bytes failed\n$");
}

TEST_F(FatalReportDeathTest, BacktraceReplacesTheHintWhenAsked) {
    // The bracketed address must stand on the line right after the message, so a note between them
    // would fail the match.
    EXPECT_EXIT(
        {
            setenv("TOURVANE_BACKTRACE", "1", 1);
            fatal_stop("with backtrace");
        },
        testing::KilledBySignal(SIGABRT), "with backtrace\n[^\n]*\\[0x[0-9a-f]+\\]");
}

} // namespace
} // namespace tourvane
