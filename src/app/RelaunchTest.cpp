/*
 * Tests relaunching with real processes: the test binary starts itself again, and the new process
 * reports the arguments it received through a file that the first one waits for. The other tests
 * check the recorded path and how a first argument is turned into an executable path. They share
 * one scratch folder per user, which the tests using it remove at their end.
 */
#include "app/Relaunch.h"

#include "platform/ExecutablePath.h"
#include "platform/ProcessArguments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace tourvane {
namespace {

namespace fs = std::filesystem;

// The relaunched test process finds where to report in its own arguments.
constexpr std::string_view s_probe_marker = "--tourvane-relaunch-probe=";

// Hex keeps arbitrary bytes comparable as text, and the newline after each argument keeps empty
// ones visible: "ab" followed by "" gives "6162", then an empty line.
std::string hex_of(std::vector<std::string> const& arguments) {
    std::string text;
    for (auto const& argument : arguments) {
        // The unsigned type matters: a signed char holding 0xfe would widen to fffffffe, and the
        // three-byte buffer would cut that to "ff".
        for (unsigned char c : argument) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", c);
            text += pair;
        }
        text += "\n";
    }
    return text;
}

// One folder per user, the same in the test and in its death-test child.
fs::path scratch_folder() {
    auto folder = fs::temp_directory_path() / ("tourvane-relaunch-test-" + std::to_string(::getuid()));
    fs::create_directories(folder);
    return folder;
}

// This body runs in three roles: the test itself, its death-test child, and the relaunched
// process. Only the last has the probe marker among its arguments; it reports and returns early,
// which also stops it from relaunching again.
TEST(Relaunch, StartsTheSameExecutableWithTheSameArgumentsByteForByte) {
    auto own_arguments = MUST(read_process_arguments());
    for (auto const& argument : own_arguments) {
        if (!argument.starts_with(s_probe_marker))
            continue;
        // This is the relaunched process: report the arguments it received, less its own path.
        std::string probe = argument.substr(s_probe_marker.size());
        own_arguments.erase(own_arguments.begin());
        std::ofstream(probe + ".tmp") << hex_of(own_arguments);
        // The temporary stream has closed by now, so the rename makes a complete report appear at
        // once and the waiting test cannot read half of it.
        fs::rename(probe + ".tmp", probe);
        return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto probe = scratch_folder() / "arguments";
    // A report left by an earlier run would end the wait below at once.
    fs::remove(probe);
    std::vector<std::string> arguments{
        "/ignored/own/path",
        "--gtest_filter=Relaunch.StartsTheSameExecutableWithTheSameArgumentsByteForByte",
        "",
        "\xff\xfe not utf-8",
        std::string(s_probe_marker) + probe.string(),
        "two words",
        ""};
    // Exit status 0 proves little, since relaunch() also ends that way when the start fails; the
    // report file is the real evidence.
    EXPECT_EXIT(relaunch(arguments), testing::ExitedWithCode(0), "");

    // The new process is detached and cannot be waited for, so its file is polled every 50 ms for
    // up to 30 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(probe) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(probe)) << "the relaunched process never reported";
    std::ifstream reported(probe);
    std::string text((std::istreambuf_iterator<char>(reported)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, hex_of({arguments.begin() + 1, arguments.end()}));
    fs::remove_all(probe.parent_path());
}

TEST(Relaunch, StartingExecutableIsThisProgram) {
    auto const& executable = starting_executable();
    ASSERT_FALSE(executable.is_error());
    EXPECT_TRUE(fs::path(executable.value()).is_absolute());
    EXPECT_TRUE(fs::equivalent(executable.value(), "/proc/self/exe"));
}

TEST(ExecutablePath, KeepsThePathAsStartedWithoutResolvingLinks) {
    auto folder = scratch_folder();
    auto link = folder / "launcher";
    // Creating the link fails if one is already there; this removes the link, not its target.
    fs::remove(link);
    fs::create_symlink("/bin/true", link);
    auto old_directory = fs::current_path();
    fs::current_path(folder);
    struct Case {
        std::string first_argument;
        std::string expected;
    };
    // The relative cases depend on the current directory set above. Dot segments are folded away,
    // yet the result still names the link rather than /bin/true.
    Case const cases[] = {
        {link.string(), link.string()},
        {"./launcher", link.string()},
        {"../" + folder.filename().string() + "/./launcher", link.string()},
        {"true", ""}, // found on PATH
    };
    for (auto const& test_case : cases) {
        auto found = find_executable_as_started(test_case.first_argument);
        ASSERT_FALSE(found.is_error()) << test_case.first_argument;
        // An empty expectation marks the PATH case, whose directory differs between systems, so
        // only the file name and absoluteness are checked.
        if (test_case.expected.empty())
            EXPECT_TRUE(fs::path(found.value()).filename() == "true" && fs::path(found.value()).is_absolute())
                << found.value();
        else
            EXPECT_EQ(found.value(), test_case.expected) << test_case.first_argument;
    }
    // Nothing usable in the first argument: the system's record of the executable.
    auto fallback = find_executable_as_started("no-such-program-anywhere");
    ASSERT_FALSE(fallback.is_error());
    EXPECT_TRUE(fs::equivalent(fallback.value(), "/proc/self/exe"));
    fs::current_path(old_directory);
    fs::remove_all(folder);
}

} // namespace
} // namespace tourvane
