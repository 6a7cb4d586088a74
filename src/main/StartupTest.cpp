// The start-up sequence against a real display (the suite runs under Xvfb).
#include "main/Startup.h"

#include "common/GObjectPtr.h"
#include "common/Log.h"
#include "main/FatalReport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace tourvane {
namespace {

// Where journal lines also go, when a test sets it.
std::string s_journal_file;

// Writes what happens to it on standard error, so a child process's run can be checked, and
// acts on run events as a test asks.
class JournalService final : public NativeService {
public:
    using Behaviour = std::function<void(Application&, RunEvent&)>;

    // The journal may be null, as in the tests that run in a child process: a vector filled there
    // would not reach the parent, so those tests match standard error instead. With `fails` set,
    // initialise returns an error.
    JournalService(std::string name, std::vector<std::string>* journal, bool fails = false,
                   Behaviour behaviour = {})
        : m_name(std::move(name)), m_journal(journal), m_fails(fails), m_behaviour(std::move(behaviour)) {}

    std::string_view name() const override { return m_name; }

    // Stays empty unless a test sets a script, which it does before the service is moved into the
    // registry.
    std::optional<std::string> page_script() const override { return m_page_script; }
    void set_page_script(std::string script) { m_page_script = std::move(script); }

    void on_web_view_created(Application&, NativeWindow& window) override {
        record("web-view-created " + m_name + " " + window.label());
    }

    ErrorOr<void> initialise(Application&, nlohmann::json const& section) override {
        // Recorded before the failure check, so a failing service still leaves its "init" line.
        // The suffix tells whether the configuration has a section for this name: in these tests
        // "updater" gets one, "shell" and "path" do not.
        record("init " + m_name + (section.is_null() ? "" : " with section"));
        if (m_fails)
            return Error::from_message("pubkey missing");
        return {};
    }

    void on_run_event(Application& application, RunEvent& event) override {
        switch (event.kind) {
        case RunEvent::Kind::Ready:
            // The count is taken at the moment of the event, which lets a test prove that the
            // window exists by the time the hooks hear Ready.
            record("ready " + m_name + " windows=" + std::to_string(application.event_loop().window_count()));
            break;
        case RunEvent::Kind::ExitRequested:
            // The code is optional: request_exit(3) is recorded as "code=3", closing the last
            // window as "code=none".
            record("exit-requested " + m_name +
                   " code=" + (event.exit_code ? std::to_string(*event.exit_code) : "none"));
            break;
        case RunEvent::Kind::Exit:
            record("exit " + m_name);
            break;
        case RunEvent::Kind::WindowDestroyed:
            record("window-destroyed " + m_name + " " + event.window_label);
            break;
        }
        // Runs after the event has been recorded, so the journal line comes before anything the
        // behaviour sets off. A behaviour may change the event, for example to prevent an exit.
        if (m_behaviour)
            m_behaviour(application, event);
    }

private:
    // Sends one line to the log, the file and the vector. The vector comes last because it takes
    // the string by move.
    void record(std::string line) {
        log_line("Journal", line);
        // The stream is a temporary that closes at the end of the statement, so the line has left
        // the stream's buffer even if the process later ends without running destructors.
        if (!s_journal_file.empty())
            std::ofstream(s_journal_file, std::ios::app) << line << "\n";
        if (m_journal)
            m_journal->push_back(std::move(line));
    }

    std::string m_name;
    // Not owned: the test's vector has to outlive the application that holds this service.
    std::vector<std::string>* m_journal;
    bool m_fails;
    Behaviour m_behaviour;
    std::optional<std::string> m_page_script;
};

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // In this style the child of an EXPECT_EXIT starts the test binary anew and runs the test
        // again up to that statement, instead of going on from a bare fork. Whatever a test does
        // before its EXPECT_EXIT therefore happens in both processes.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // "shell" acts on the run events with `behaviour`, "updater" with `updater_behaviour`.
    StartupOptions options_with(std::vector<std::string>* journal, bool updater_fails = false,
                                JournalService::Behaviour behaviour = {},
                                JournalService::Behaviour updater_behaviour = {}) {
        // Starting from the normal options keeps the real channel group; the services and the
        // built-in groups are replaced by journal services.
        auto options = default_startup_options();
        // Captures the fixture, so the options must not be used after the test ends.
        options.on_step = [this](std::string_view step) { m_steps.emplace_back(step); };
        // Captures copies of the behaviours and of the journal pointer, because the callback is
        // called after this function has returned.
        options.register_services = [=](ServiceRegistry& registry) -> ErrorOr<void> {
            TRY(registry.register_service(
                std::make_unique<JournalService>("shell", journal, false, behaviour)));
            // The order of registration is the order of the hooks, so "updater" hears each event
            // after "shell".
            TRY(registry.register_service(
                std::make_unique<JournalService>("updater", journal, updater_fails, updater_behaviour)));
            return {};
        };
        // "path" is initialised as soon as it is added, ahead of the two services registered
        // earlier, but it comes after them in the registry. Hence the journal starts with "init
        // path", while run events reach shell, updater and then path.
        options.add_built_in_groups = [journal](Application& application) -> ErrorOr<void> {
            return application.state().registry->add_and_initialise(
                application, std::make_unique<JournalService>("path", journal),
                *application.state().configuration);
        };
        return options;
    }

    std::vector<std::string> m_steps;
};

TEST_F(StartupTest, RunsItsStepsInTheFixedOrderAndCreatesNoWindowBeforeTheLoop) {
    std::vector<std::string> journal;
    // Built in the test process itself, without running the loop, so the vector can be checked
    // directly. The journal is declared first and so outlives the application that writes to it.
    auto application = build_application(options_with(&journal));
    ASSERT_FALSE(application.is_error()) << application.error().debug_text();
    // The "run" step is missing here because run_application reports it, not build_application.
    EXPECT_EQ(m_steps, (std::vector<std::string>{"invoke key", "builder defaults", "register services",
                                                 "application context", "menu source", "shared state",
                                                 "event loop", "run-time context", "application record",
                                                 "default menu", "install menu", "built-in groups",
                                                 "managed states", "channel group", "initialise all"}));
    // Groups are initialised as they are added; the services only at the end, in registry order.
    EXPECT_EQ(journal, (std::vector<std::string>{"init path", "init shell", "init updater with section"}));

    auto& app = *application.value();
    EXPECT_EQ(app.event_loop().window_count(), 0u);
    EXPECT_FALSE(app.setup_done());
    EXPECT_TRUE(app.web_view_available());
    auto& environment = app.state().managed_states.look_up_state<ProcessEnvironment>();
    // An ASSERT, because the next line reads entry 0.
    ASSERT_FALSE(environment.arguments.empty());
    EXPECT_NE(environment.arguments[0].find("tourvane-shell-tests"), std::string::npos);
    EXPECT_TRUE(app.state().managed_states.look_up_state<AccessScopes>().paths.empty());
    EXPECT_TRUE(app.state().managed_states.look_up_state<ChannelDataStore>().bodies->empty());
    EXPECT_FALSE(app.state().relaunch_requested.load());
    EXPECT_NE(app.state().invoke_key, InvokeKey{});
    // The same lock build_application holds while it sets the current menu.
    std::lock_guard guard(app.state().menus.current_lock);
    EXPECT_EQ(app.state().menus.current_application_menu, "__tourvane_menu_bar");
}

// Lets a behaviour act at Ready and ignore other events; by then the first window exists, as the
// "windows=1" lines show.
void at_ready(RunEvent const& event, std::function<void()> const& action) {
    if (event.kind == RunEvent::Kind::Ready)
        action();
}

// The 3 passed to request_exit shows up in the hooks' lines, while the process still ends with
// status 0. Shell asks for the exit during its own Ready hook, yet updater and path record "ready"
// before the first "exit-requested": the request is handled after the round of Ready hooks.
TEST_F(StartupTest, ReadyCreatesTheWindowAndAnExitRequestEndsWithStatusZeroAfterTheHooksInOrder) {
    auto request_exit_3 = [](Application& application, RunEvent& event) {
        at_ready(event, [&] { (void)application.request_exit(3); });
    };
    // Lines written one after another in the pattern must follow each other directly; "(.*\n)*"
    // marks the place where other log lines may come between.
    EXPECT_EXIT(run_application(options_with(nullptr, false, request_exit_3)), testing::ExitedWithCode(0),
                "\\[Journal\\] ready shell windows=1\n"
                "\\[Journal\\] ready updater windows=1\n"
                "\\[Journal\\] ready path windows=1\n"
                "(.*\n)*"
                "\\[Journal\\] exit-requested shell code=3\n"
                "\\[Journal\\] exit-requested updater code=3\n"
                "\\[Journal\\] exit-requested path code=3\n"
                "\\[Journal\\] exit shell\n"
                "\\[Journal\\] exit updater\n"
                "\\[Journal\\] exit path\n");
}

// The handles are added for the webview, the window and the application, and are released the
// other way round: application, window, webview. The first release comes after "exit path", the
// last exit hook.
TEST_F(StartupTest, TheExitReleasesEveryHandlePagesHoldAfterTheHooks) {
    auto hold_handles = [](Application& application, RunEvent& event) {
        at_ready(event, [&] {
            auto tables = std::make_shared<ResourceTables>();
            // The built-in groups that set the tables in a normal start are replaced in these
            // options, so the hook brings its own.
            application.state().resources = tables;
            auto handle = [](char const* what) {
                // Each resource gets a callback that logs its release. It keeps a bare pointer,
                // which is enough because the names are string literals.
                return std::make_shared<Resource>(
                    [what] { log_line("Journal", std::string("released ") + what); });
            };
            (void)tables->for_webview("main").add(handle("an open file of the page"));
            (void)tables->for_window("main").add(handle("a window's handle"));
            (void)tables->application().add(handle("a pending download"));
            (void)application.request_exit(0);
        });
    };
    EXPECT_EXIT(run_application(options_with(nullptr, false, hold_handles)), testing::ExitedWithCode(0),
                "\\[Journal\\] exit path\n"
                "\\[Journal\\] released a pending download\n"
                "\\[Journal\\] released a window's handle\n"
                "\\[Journal\\] released an open file of the page\n");
}

TEST_F(StartupTest, ClosingTheLastWindowRequestsTheExitWithoutACode) {
    auto close_main = [](Application& application, RunEvent& event) {
        // The close is handed to the loop instead of being done inside the Ready hook. Capturing
        // the application by reference works because run_application keeps it alive while the loop
        // runs.
        at_ready(event, [&] {
            (void)application.event_loop().post(
                [&application] { application.event_loop().window("main")->close(); });
        });
    };
    EXPECT_EXIT(run_application(options_with(nullptr, false, close_main)), testing::ExitedWithCode(0),
                "\\[Journal\\] window-destroyed shell main\n"
                "(.*\n)*"
                "\\[Journal\\] exit-requested shell code=none\n"
                "(.*\n)*"
                "\\[Journal\\] exit path\n");
}

// Ending the loop directly skips the ExitRequested event, but the Exit hooks still run, once for
// each service.
TEST_F(StartupTest, QuitRunsTheExitHooksOnceWithoutAnExitRequest) {
    auto quit = [](Application& application, RunEvent& event) {
        at_ready(event, [&] {
            (void)application.event_loop().post([&application] { application.event_loop().terminate(); });
        });
    };
    // The child's journal also goes to a file, so the parent can check what is absent.
    auto journal_file =
        std::filesystem::temp_directory_path() / ("tourvane-quit-journal-" + std::to_string(::getuid()));
    // The journal opens its file for appending, so lines left by an earlier run would upset the
    // check that each exit line appears once.
    std::filesystem::remove(journal_file);
    // Set before EXPECT_EXIT, so the child, which runs these lines again, writes to the same file.
    s_journal_file = journal_file.string();
    EXPECT_EXIT(run_application(options_with(nullptr, false, quit)), testing::ExitedWithCode(0),
                "\\[Journal\\] exit path\n");
    // Keeps journal services of later tests in this process from writing to the file.
    s_journal_file.clear();
    std::ifstream stream(journal_file);
    std::string journal((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::filesystem::remove(journal_file);
    EXPECT_EQ(journal.find("exit-requested"), std::string::npos) << journal;
    for (auto line : {"exit shell\n", "exit updater\n", "exit path\n"}) {
        // The second search starts one past the first match and must find nothing. If the line is
        // missing altogether, npos + 1 wraps to 0, the second search fails as well, and the first
        // check alone reports the problem.
        auto first = journal.find(line);
        EXPECT_NE(first, std::string::npos) << line;
        EXPECT_EQ(journal.find(line, first + 1), std::string::npos) << "more than once: " << line;
    }
}

TEST_F(StartupTest, AHookThatPreventsTheExitKeepsTheApplicationRunning) {
    auto request_exit_3 = [](Application& application, RunEvent& event) {
        at_ready(event, [&] { (void)application.request_exit(3); });
    };
    // The flag lives in the lambda, hence `mutable`. Updater prevents the exit with code 3, path
    // still hears of that request, and the new request with code 4 goes through. Without the flag
    // each request would be prevented and replaced by another, and the child would not end. The
    // flag is set before the new request is made.
    auto prevent_once = [prevented = false](Application& application, RunEvent& event) mutable {
        if (event.kind == RunEvent::Kind::ExitRequested && !prevented) {
            prevented = true;
            event.prevent_exit();
            (void)application.request_exit(4);
        }
    };
    EXPECT_EXIT(run_application(options_with(nullptr, false, request_exit_3, prevent_once)),
                testing::ExitedWithCode(0),
                "\\[Journal\\] exit-requested path code=3\n"
                "(.*\n)*"
                "\\[Journal\\] exit-requested shell code=4\n"
                "(.*\n)*"
                "\\[Journal\\] exit path\n");
}

TEST_F(StartupTest, OtherThreadsReachTheWindowsThroughTheLoopProxy) {
    auto from_a_worker = [](Application& application, RunEvent& event) {
        at_ready(event, [&] {
            // The worker waits for an answer from the main thread, so joining it in this hook
            // would block both; it is detached instead. Its use of the application ends with the
            // exit request, its last call.
            std::thread([&application] {
                auto title = application.event_loop().run_on_main_thread<std::string>([&application] {
                    auto* window = application.event_loop().window("main");
                    // The label "main" comes back if the code runs on the main thread and finds
                    // the window; otherwise the text is "wrong thread" and the pattern does not
                    // match.
                    return std::string(NativeLoop::is_main_thread() && window ? window->label()
                                                                              : "wrong thread");
                });
                log_line("Worker", "saw " + (title.is_error() ? title.error().message() : title.value()));
                (void)application.request_exit(5);
            }).detach();
        });
    };
    EXPECT_EXIT(run_application(options_with(nullptr, false, from_a_worker)), testing::ExitedWithCode(0),
                "\\[Worker\\] saw main\n"
                "(.*\n)*"
                "\\[Journal\\] exit-requested shell code=5\n");
}

TEST_F(StartupTest, PageScriptsRunInTheMainFrameBeforeThePageAndHooksSeeTheWebViewFirst) {
    auto options = options_with(nullptr);
    options.register_services = [](ServiceRegistry& registry) -> ErrorOr<void> {
        auto probe = [](Application& application, RunEvent& event) {
            // The test depends on the page finishing its load after this callback is set, as the
            // callback is what ends the child.
            at_ready(event, [&] {
                application.on_page_loaded = [&application](std::string const& label, std::string const&) {
                    auto* view = WEBKIT_WEB_VIEW(application.event_loop().window(label)->native_web_view());
                    // The script is evaluated asynchronously and its result goes to a C callback.
                    // Such a callback cannot capture, so the application travels as the user data.
                    webkit_web_view_evaluate_javascript(
                        view, "window.__probe + ' ' + window.__order.join(',')", -1, nullptr, nullptr,
                        nullptr,
                        [](GObject* object, GAsyncResult* result, gpointer data) {
                            // The result is owned by this callback and released below; it is null
                            // when the evaluation failed. The exit is requested in both cases, so
                            // a failing script ends the child with a pattern mismatch and does not
                            // leave it running.
                            auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object),
                                                                                     result, nullptr);
                            // Both branches give an allocated string, so GCharPtr can own either
                            // one.
                            GCharPtr text(value ? jsc_value_to_string(value) : g_strdup("failed"));
                            log_line("Probe", text.get());
                            if (value)
                                g_object_unref(value);
                            (void)static_cast<Application*>(data)->request_exit(0);
                        },
                        &application);
                };
            });
        };
        auto first = std::make_unique<JournalService>("shell", nullptr, false, probe);
        // An empty document.scripts means that no script element of the page has been parsed yet,
        // which gives "before-page".
        first->set_page_script("window.__order = ['shell']; window.__probe = document.scripts.length === 0 ? "
                               "'before-page' : 'late';");
        auto second = std::make_unique<JournalService>("updater", nullptr);
        // Pushes to the array made by shell's script, so it would throw if the scripts ran in the
        // other order. In order, the probe reads "shell,updater".
        second->set_page_script("window.__order.push('updater');");
        TRY(registry.register_service(std::move(first)));
        TRY(registry.register_service(std::move(second)));
        return {};
    };
    EXPECT_EXIT(run_application(options), testing::ExitedWithCode(0),
                "\\[Journal\\] web-view-created shell main\n"
                "\\[Journal\\] web-view-created updater main\n"
                "(.*\n)*"
                "\\[Probe\\] before-page shell,updater\n");
}

// Restart end to end: the process service's way (relaunch requested, then an exit request
// with the largest code) ends this process with 0 and starts the program again with the same
// arguments. The arguments are swapped for ones that make the relaunched test binary run the
// reporting half of RelaunchTest, which writes what it received into the probe file.
TEST_F(StartupTest, ARequestedRestartExitsWithZeroAndStartsTheProgramAgain) {
    auto probe =
        std::filesystem::temp_directory_path() / ("tourvane-restart-probe-" + std::to_string(::getuid()));
    std::filesystem::remove(probe);
    // Entry 0 is a placeholder that the comparison below leaves out; the filter makes the new
    // process run a single test.
    std::vector<std::string> arguments{
        "own path", "--gtest_filter=Relaunch.StartsTheSameExecutableWithTheSameArgumentsByteForByte",
        "--tourvane-relaunch-probe=" + probe.string(), "after restart"};
    auto restart = [arguments](Application& application, RunEvent& event) {
        at_ready(event, [&] {
            application.state().managed_states.look_up_state<ProcessEnvironment>().arguments = arguments;
            application.state().relaunch_requested.store(true, std::memory_order_relaxed);
            (void)application.request_exit(2147483647);
        });
    };
    EXPECT_EXIT(run_application(options_with(nullptr, false, restart)), testing::ExitedWithCode(0),
                "\\[Journal\\] exit-requested shell code=2147483647\n(.*\n)*\\[Journal\\] exit path\n");
    // EXPECT_EXIT waits for the first process, not for the one it starts again, so the test looks
    // for the probe file every 50 milliseconds for up to 30 seconds. If the file does not appear,
    // the text stays empty and the comparison fails.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(probe) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream reported(probe);
    std::string text((std::istreambuf_iterator<char>(reported)), std::istreambuf_iterator<char>());
    std::filesystem::remove(probe);
    std::string expected;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // Two hex digits for each byte and a newline after each argument: "after restart" begins
        // 616674657220. The bytes are read as unsigned because a negative char would be widened to
        // more than two digits.
        for (unsigned char c : arguments[i]) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", c);
            expected += pair;
        }
        expected += "\n";
    }
    EXPECT_EQ(text, expected);
}

// The updater's error passes from initialise_all through build_application to run_application. The
// position in the report lies in this file because run_position defaults to the place of the call.
TEST_F(StartupTest, AFailingStartUpStepIsARunFailureBeforeAnyWindow) {
    EXPECT_EXIT(run_application(options_with(nullptr, true)), testing::KilledBySignal(SIGABRT),
                "\nthread 'main' \\(1\\) panicked at [^\n]*StartupTest.cpp:[0-9]+:[0-9]+:\n"
                "error while running tourvane application: PluginInitialization\\(\"updater\", \"pubkey "
                "missing\"\\)\n");
}

// The registry refuses the name "core". That happens in the "register services" step, so the
// report has the "valid plugin: " text and not the one for errors that run_application receives.
TEST_F(StartupTest, AReservedServiceNameIsAFatalStop) {
    auto options = options_with(nullptr);
    options.register_services = [](ServiceRegistry& registry) {
        return registry.register_service(std::make_unique<JournalService>("core", nullptr));
    };
    EXPECT_EXIT(run_application(options), testing::KilledBySignal(SIGABRT),
                "\nvalid plugin: ReservedName\\(\"core\"\\)\n");
}

TEST_F(StartupTest, TheEventLoopOffTheMainThreadIsAFatalStop) {
    // The extra thread is needed because the child's own test body runs on the main thread, where
    // creating the loop is allowed.
    EXPECT_EXIT(
        {
            std::thread other([] { (void)EventLoop::create(); });
            other.join();
        },
        testing::KilledBySignal(SIGABRT), "the event loop must be created on the main thread\n");
}

} // namespace
} // namespace tourvane
