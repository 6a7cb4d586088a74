// What a page can send that the services must refuse before any work: wrong types in nested
// options are answered with an error naming the argument by its path.
#include "ipc/InvokeTesting.h"
#include "services/dialog/DialogService.h"
#include "services/notification/NotificationService.h"
#include "services/process/ProcessService.h"

#include <gtest/gtest.h>

namespace tourvane {

using json = nlohmann::json;

// One call a page might send, and the argument its refusal must name: the full path expected in
// the error, with nested keys joined by dots and list positions in brackets, as in
// options.filters[0].name.
struct WrongArguments {
    char const* service;
    char const* command;
    json arguments;
    char const* argument;
};

class WrongArgumentsTest : public ::testing::TestWithParam<WrongArguments> {};

// The handlers are function-local statics, built on the first call and reused by later cases, so
// no case may rely on a fresh service. A name other than dialog or notification falls through to
// the process service, so a misspelt service in the table would test that one.
static CommandHandler& handler_for(std::string const& name) {
    static auto const s_environment = ServiceEnvironment::for_identifier("com.tourvane.desktop.argtest");
    static DialogService s_dialog(s_environment);
    static NotificationService s_notification(s_environment);
    static ProcessService s_process;
    if (name == "dialog")
        return s_dialog;
    if (name == "notification")
        return s_notification;
    return s_process;
}

TEST_P(WrongArgumentsTest, IsRefusedNamingTheArgument) {
    auto const& [service, command, arguments, argument] = GetParam();
    auto call = make_test_call(command, arguments);
    // handle_command must return true even for refused arguments, since the refusal travels in the
    // answer and not in the return value.
    ASSERT_TRUE(handler_for(service).handle_command(call.call));
    auto answer = call.wait_json();
    ASSERT_TRUE(answer.is_string()) << answer;
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
    // wording of the reason free. The closing backtick belongs to the prefix: an error naming
    // options.filters[0] does not pass for a case that expects options.filters.
    EXPECT_EQ(answer.get<std::string>().rfind("error: invalid args `" + std::string(argument) + "`", 0), 0u)
        << answer;
}

// Each row breaks one argument. The last one has the right type but is too large: 4294967296 is 2
// to the power 32, one more than 32 unsigned bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Services, WrongArgumentsTest,
    ::testing::Values(
        // new Notification(5, {}) sends the title as a number.
        WrongArguments{"notification", "notify", {{"options", {{"title", 5}}}}, "options.title"},
        WrongArguments{"notification",
                       "notify",
                       {{"options", {{"title", "t"}, {"body", json::array()}}}},
                       "options.body"},
        WrongArguments{"notification", "notify", {{"options", "title"}}, "options"},
        WrongArguments{"dialog", "save", {{"options", {{"defaultPath", 3}}}}, "options.defaultPath"},
        WrongArguments{"dialog", "open", {{"options", {{"directory", "yes"}}}}, "options.directory"},
        WrongArguments{"dialog", "open", {{"options", {{"multiple", 1}}}}, "options.multiple"},
        WrongArguments{"dialog", "save", {{"options", {{"title", false}}}}, "options.title"},
        WrongArguments{"dialog", "save", {{"options", {{"filters", "pdf"}}}}, "options.filters"},
        WrongArguments{"dialog", "save", {{"options", {{"filters", {5}}}}}, "options.filters[0]"},
        WrongArguments{
            "dialog", "save", {{"options", {{"filters", {{{"name", 1}}}}}}}, "options.filters[0].name"},
        WrongArguments{"dialog",
                       "save",
                       {{"options", {{"filters", {{{"extensions", "pdf"}}}}}}},
                       "options.filters[0].extensions"},
        WrongArguments{"dialog", "message", {{"message", {{"a", 1}}}}, "message"},
        WrongArguments{"dialog", "confirm", {{"message", "m"}, {"kind", 3}}, "kind"},
        WrongArguments{"process", "exit", {{"code", "1"}}, "code"},
        WrongArguments{"process", "exit", {{"code", 4294967296ll}}, "code"}));

} // namespace tourvane
