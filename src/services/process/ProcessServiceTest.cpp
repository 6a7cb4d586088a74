/*
 * Runs restart and exit against a fake application, once with an event loop that refuses requests
 * and once with one that accepts them. The fake records what the service asks for instead of
 * ending the test process. Both tests take their command and expected outcome from the same
 * parameters.
 */
#include "services/process/ProcessService.h"

#include "ipc/InvokeTesting.h"

#include <future>
#include <gtest/gtest.h>

namespace tourvane {

using json = nlohmann::json;

// The application's side as the service sees it: an event loop that may refuse exit requests,
// and a record of how the process would end.
struct FakeApplication {
    bool loop_takes_requests{true};
    bool marked{false};
    std::vector<std::int32_t> requested;
    // Set from the service's background task and awaited by the test, so it also synchronises the
    // two threads. It can be set only once.
    std::promise<std::pair<std::int32_t, bool>> ended;

    // The functions point back at this object, so it must outlive the service's use of them.
    ProcessControl control() {
        return {[this](std::int32_t code) -> ErrorOr<void> {
                    // Recorded before the refusal, so requested counts attempts and not only
                    // accepted requests.
                    requested.push_back(code);
                    if (!loop_takes_requests)
                        return Error::with_kind("EventLoopClosed", "the event loop takes no more messages");
                    return {};
                },
                [this] { marked = true; },
                [this](std::int32_t code, bool relaunch) {
                    ended.set_value({code, relaunch});
                }};
    }
};

struct EndCase {
    char const* command;
    json arguments;
    std::int32_t code;
    bool relaunch;
};

class ProcessServiceTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProcessServiceTest, AStoppedEventLoopStillEndsTheProcessAfterTheAnswer) {
    auto const& [command, arguments, code, relaunch] = GetParam();
    FakeApplication application;
    application.loop_takes_requests = false;
    ProcessService service(application.control(), std::chrono::milliseconds(10));
    auto call = make_test_call(command, arguments);
    ASSERT_TRUE(service.handle_command(call.call));
    EXPECT_EQ(call.wait_json(), nullptr);
    auto ended = application.ended.get_future();
    // An assertion, so that the test stops here if the process end is never reported; get() below
    // would otherwise wait forever.
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(ended.get(), std::make_pair(code, relaunch));
    EXPECT_EQ(application.marked, relaunch);
}

TEST_P(ProcessServiceTest, ARunningEventLoopIsAskedToEnd) {
    auto const& [command, arguments, code, relaunch] = GetParam();
    FakeApplication application;
    ProcessService service(application.control(), std::chrono::milliseconds(10));
    auto call = make_test_call(command, arguments);
    ASSERT_TRUE(service.handle_command(call.call));
    EXPECT_EQ(call.wait_json(), nullptr);
    // Compares the whole list, so a second request would fail the test too.
    EXPECT_EQ(application.requested, std::vector<std::int32_t>{code});
    EXPECT_EQ(application.marked, relaunch);
}

// 2147483647 is the largest 32-bit integer, the code that restart passes on; exit must hand over
// the page's 3 unchanged.
INSTANTIATE_TEST_SUITE_P(Commands, ProcessServiceTest,
                         ::testing::Values(EndCase{"restart", json::object(), 2147483647, true},
                                           EndCase{"exit", {{"code", 3}}, 3, false}));

} // namespace tourvane
