/*
 * Drives the registry with a service that writes its start-up and exit to a journal, then compares
 * the journal with the expected order. Each service holds its journal by reference, so a test
 * declares the journal before the registry and it outlives the entries. The last tests cover the
 * store of managed states, which keeps one value per type.
 */
#include "registry/ServiceRegistry.h"

#include "app/Application.h"
#include "context/Configuration.h"
#include "registry/ManagedStates.h"

#include <gtest/gtest.h>

namespace tourvane {
namespace {

// Records what the registry does with it into a shared journal.
class RecordingService final : public NativeService {
public:
    RecordingService(std::string name, std::vector<std::string>& journal, bool fails = false)
        : m_name(std::move(name)), m_journal(journal), m_fails(fails) {}

    std::string_view name() const override { return m_name; }

    ErrorOr<void> initialise(Application&, nlohmann::json const& section) override {
        // Written before the failure check, so a failing start leaves a line too. The dumped
        // section shows which configuration arrived; JSON null appears as "null".
        m_journal.push_back("init " + m_name + " " + section.dump());
        if (m_fails)
            return Error::from_message("no endpoint");
        return {};
    }

    void on_run_event(Application&, RunEvent& event) override {
        // Other event kinds leave no trace in the journal.
        if (event.kind == RunEvent::Kind::Exit)
            m_journal.push_back("exit " + m_name);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
    bool m_fails;
};

// The registry only hands the application on; these entries never touch it.
Application& no_application() {
    static Application application(std::make_shared<ApplicationState>(), nullptr, nullptr);
    return application;
}

Configuration configuration_with_updater() {
    Configuration configuration;
    // Only one service gets a section, so the test can tell a service's own section from the null
    // the others receive.
    configuration.native_service_sections.emplace("updater", nlohmann::json{{"pubkey", "k"}});
    return configuration;
}

TEST(ServiceRegistry, InitialisesAndDeliversExitInRegistrationOrderWithEachSection) {
    std::vector<std::string> journal;
    ServiceRegistry registry;
    for (auto name : {"shell", "updater", "dialog"})
        ASSERT_FALSE(registry.register_service(std::make_unique<RecordingService>(name, journal)).is_error());
    auto configuration = configuration_with_updater();
    // This entry starts at once, while the three registered before it wait for the pass below. It
    // therefore comes first among the starts but last among the exits, which follow list order.
    ASSERT_FALSE(registry
                     .add_and_initialise(no_application(),
                                         std::make_unique<RecordingService>("path", journal), configuration)
                     .is_error());
    ASSERT_FALSE(registry.initialise_all(no_application(), configuration).is_error());
    RunEvent exit_event(RunEvent::Kind::Exit);
    registry.deliver_run_event(no_application(), exit_event);
    // "init path" appears once: its entry was added as initialised, so the later pass skipped it.
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "init path null",
                           "init shell null",
                           "init updater {\"pubkey\":\"k\"}",
                           "init dialog null",
                           "exit shell",
                           "exit updater",
                           "exit dialog",
                           "exit path",
                       }));
}

TEST(ServiceRegistry, ASecondEntryWithTheSameNameReplacesTheFirstAtTheEnd) {
    // The two shell entries write to different journals, which shows which of them survived.
    std::vector<std::string> journal;
    std::vector<std::string> replaced;
    ServiceRegistry registry;
    ASSERT_FALSE(registry.register_service(std::make_unique<RecordingService>("shell", replaced)).is_error());
    ASSERT_FALSE(registry.register_service(std::make_unique<RecordingService>("sql", journal)).is_error());
    ASSERT_FALSE(registry.register_service(std::make_unique<RecordingService>("shell", journal)).is_error());
    EXPECT_EQ(registry.size(), 2u);
    // An empty configuration gives each entry a null section.
    ASSERT_FALSE(registry.initialise_all(no_application(), {}).is_error());
    EXPECT_EQ(journal, (std::vector<std::string>{"init sql null", "init shell null"}));
    // The first shell was removed before the start-up pass, so its start-up step never ran.
    EXPECT_TRUE(replaced.empty());
}

TEST(ServiceRegistry, RefusesReservedNames) {
    std::vector<std::string> journal;
    ServiceRegistry registry;
    for (auto name : {"core", "tourvane"}) {
        auto result = registry.register_service(std::make_unique<RecordingService>(name, journal));
        ASSERT_TRUE(result.is_error()) << name;
        EXPECT_EQ(result.error().kind(), "ReservedName");
    }
    // The name is checked before the list is touched, so a refused service leaves nothing behind.
    EXPECT_EQ(registry.size(), 0u);
}

// The middle one of three entries fails, so the test sees an entry before the failure, the failure
// itself and an entry after it.
TEST(ServiceRegistry, InitialisationStopsAtTheFirstFailureAndNamesTheService) {
    std::vector<std::string> journal;
    ServiceRegistry registry;
    ASSERT_FALSE(registry.register_service(std::make_unique<RecordingService>("shell", journal)).is_error());
    ASSERT_FALSE(
        registry.register_service(std::make_unique<RecordingService>("updater", journal, true)).is_error());
    ASSERT_FALSE(registry.register_service(std::make_unique<RecordingService>("dialog", journal)).is_error());
    auto result = registry.initialise_all(no_application(), {});
    ASSERT_TRUE(result.is_error());
    // The error carries the name of the failing service and the message of its own error.
    EXPECT_EQ(result.error().debug_text(), "PluginInitialization(\"updater\", \"no endpoint\")");
    // The updater wrote its line before it failed; the dialog has none because the pass returned
    // at the updater.
    EXPECT_EQ(journal, (std::vector<std::string>{"init shell null", "init updater null"}));
}

TEST(ServiceRegistry, AFailingGroupIsDiscarded) {
    std::vector<std::string> journal;
    ServiceRegistry registry;
    // The service is appended only after its start-up step succeeds, so this failure returns
    // before the list changes.
    auto result = registry.add_and_initialise(no_application(),
                                              std::make_unique<RecordingService>("menu", journal, true), {});
    EXPECT_TRUE(result.is_error());
    EXPECT_EQ(registry.size(), 0u);
}

TEST(ManagedStates, KeepsTheFirstValueOfAKind) {
    ManagedStates states;
    // The type is deduced from the argument and serves as the key. A bare literal would be stored
    // as a char const* and not be found by the std::string lookup below.
    EXPECT_TRUE(states.register_state(std::string("first")));
    EXPECT_FALSE(states.register_state(std::string("second")));
    // Another type has its own slot, so the refusal of the second string does not affect it.
    EXPECT_TRUE(states.register_state(42));
    EXPECT_EQ(states.look_up_state<std::string>(), "first");
    EXPECT_EQ(states.look_up_state<int>(), 42);
}

TEST(ManagedStatesDeathTest, LookingUpAnUnregisteredKindIsAFatalStop) {
    // This style runs the test binary anew for the child process instead of continuing from a
    // plain fork, which is more reliable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ManagedStates states;
    // The lookup has to end the process with SIGABRT and print the message; throwing or returning
    // would fail the test.
    EXPECT_EXIT(states.look_up_state<double>(), testing::KilledBySignal(SIGABRT), "state not managed");
}

} // namespace
} // namespace tourvane
