/*
 * Tests the updater end to end: each fixture test gets a temporary folder holding an installed
 * 1.2.0, a packed 1.3.0 and a child process serving files over HTTPS. A test writes a manifest and
 * sometimes a new archive into the served folder, then drives the service with `check` and
 * `download_and_install`, the `rid` from the first answer being the handle for the second. The
 * served files are read afresh for each request, so rewriting them between calls is how one
 * service meets many cases. Results are judged by the JSON answer and by the files then found in
 * the installed folder. A few plain tests cover settings, version order and address placeholders
 * without any server.
 */
#include "services/updater/UpdaterService.h"

#include "ipc/InvokeTesting.h"
#include "services/updater/MinisignTesting.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tourvane {

using json = nlohmann::json;
namespace stdfs = std::filesystem;

namespace {

std::string read_text(std::string const& path) {
    std::ifstream input(path);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

// Opened as binary because the result is signed or measured against the served archive, so it has
// to be byte for byte what the server sends.
Bytes read_bytes(std::string const& path) {
    std::ifstream input(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

} // namespace

// A real HTTPS server on loopback (certificate made here), a key pair made here, and a real
// application folder that the update replaces.
class UpdaterServiceTest : public ::testing::Test {
protected:
    // The order matters: the certificate, key and served folder must exist before `start_server`
    // hands their paths to the child process. A failed assertion returns from here early, and
    // `TearDown` still runs.
    void SetUp() override {
        // `mkdtemp` writes the chosen name over the six X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tourvane-updater-XXXXXX";
        m_root = mkdtemp(pattern);
        m_served = m_root + "/served";
        stdfs::create_directories(m_served);
        ASSERT_EQ(
            std::system(("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 1 -keyout " +
                         m_root + "/key.pem -out " + m_root + "/cert.pem 2>/dev/null")
                            .c_str()),
            0);
        // The application sits one level below `installed` so that tests can also look at what
        // lies beside it.
        stdfs::create_directories(m_root + "/installed/app");
        std::ofstream(m_root + "/installed/app/version.txt") << "1.2.0";
        // The installed program's own files, as its install recorded them.
        std::ofstream(m_root + "/installed/app/.tourvane-files") << "version.txt\n";
        // The archive has a single top folder `app`, whose contents land directly in
        // `installed/app`: `package/app/lib/data.bin` becomes `installed/app/lib/data.bin`.
        stdfs::create_directories(m_root + "/package/app/lib");
        std::ofstream(m_root + "/package/app/version.txt") << "1.3.0";
        // The 300000 equal bytes compress well, so the archive is much smaller than its contents
        // and a test can tell the transferred size from the unpacked one.
        std::ofstream(m_root + "/package/app/lib/data.bin") << std::string(300000, 'x');
        ASSERT_EQ(
            std::system(("tar -czf " + m_served + "/package.tar.gz -C " + m_root + "/package app").c_str()),
            0);
        start_server();
    }

    void TearDown() override {
        // The check keeps `kill` from getting 0 when `SetUp` stopped before the fork, or -1 when
        // the fork failed: those values address the whole process group or every process that may
        // be signalled. Waiting reaps the child, so it is gone before its folder is removed.
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
        stdfs::remove_all(m_root);
    }

    void start_server() {
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        m_server = fork();
        if (m_server == 0) {
            dup2(pipe_ends[1], 1);
            execlp("python3", "python3", TOURVANE_ROOT_DIRECTORY "/tools/shell/ipc-https-server.py",
                   m_served.c_str(), (m_root + "/cert.pem").c_str(), (m_root + "/key.pem").c_str(), nullptr);
            // Reached only when `execlp` fails. `_exit` ends the child without running the test
            // program's exit handlers or flushing its copied buffers a second time.
            _exit(127);
        }
        // The parent gives up its own write end, otherwise the read below would never see end of
        // file if the child died. As it is, a child that prints nothing makes the read return 0
        // and the assertion fail.
        close(pipe_ends[1]);
        char line[32] = {};
        auto count = read(pipe_ends[0], line, sizeof line - 1);
        close(pipe_ends[0]);
        ASSERT_GT(count, 0);
        m_base = "https://127.0.0.1:" + std::to_string(std::atoi(line));
    }

    // Offers `package.tar.gz` under whatever version and signature the caller gives, matching or
    // not. The stream is a temporary that closes at the end of its statement, so the manifest is
    // complete on disk before the next `check` asks for it.
    void write_manifest(std::string const& version, std::string const& signature) {
        json manifest{{"version", version},
                      {"notes", "Fixes"},
                      {"pub_date", "2026-12-01T10:00:00Z"},
                      {"platforms",
                       {{"linux-x86_64", {{"url", m_base + "/package.tar.gz"}, {"signature", signature}}}}}};
        std::ofstream(m_served + "/latest.json") << manifest.dump();
    }

    // A signature whose trusted comment names the version the package holds.
    std::string signed_as(Bytes const& package, std::string const& version) const {
        // The comment is a row of tab-separated fields. Its `version:` field is what the updater
        // holds against the version in the manifest, so passing another version here gives a valid
        // signature for the wrong release.
        return m_signer.sign(package, "timestamp:0\tfile:package.tar.gz\tversion:" + version);
    }

    // Serves the folder `m_root + "/" + name` as a package and a manifest offering it as 1.3.0.
    void serve_package_from(std::string const& name, std::string const& signed_version = "1.3.0") {
        // The archive is packed first and read back afterwards, because the signature covers the
        // packed bytes. With the name "package" this overwrites the archive made in `SetUp`. A
        // failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_EQ(
            std::system(
                ("tar -czf " + m_served + "/" + name + ".tar.gz -C " + m_root + "/" + name + " app").c_str()),
            0);
        auto package = read_bytes(m_served + "/" + name + ".tar.gz");
        json manifest{{"version", "1.3.0"},
                      {"platforms",
                       {{"linux-x86_64",
                         {{"url", m_base + "/" + name + ".tar.gz"},
                          {"signature", signed_as(package, signed_version)}}}}}};
        std::ofstream(m_served + "/latest.json") << manifest.dump();
    }

    // Runs both steps and answers with the last one reached. An answer of `check` that is not an
    // object, an error string or null, is passed on unchanged. Null can therefore mean either
    // "installed" or "no newer version", which is why tests also read the installed files.
    json update_once(UpdaterService& service) {
        auto update = call(service, "check", json::object());
        if (!update.is_object())
            return update;
        return call(service, "download_and_install", {{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:9"}});
    }

    std::unique_ptr<UpdaterService> make_service(std::string endpoint) {
        // The running version is set here and not read from the installed files, so it stays 1.2.0
        // after an install. That is what lets one service be offered 1.3.0 again and run a second
        // update.
        m_environment->current_version = "1.2.0";
        auto service = std::make_unique<UpdaterService>(m_environment, m_root + "/installed/app");
        // Both exceptions are needed to talk to the test server: the certificate is self-signed,
        // and it names `localhost` while the address used is 127.0.0.1.
        auto configured = service->configure({{"endpoints", {endpoint}},
                                              {"pubkey", m_signer.public_key_setting()},
                                              {"dangerousAcceptInvalidCerts", true},
                                              {"dangerousAcceptInvalidHostnames", true}});
        EXPECT_FALSE(configured.is_error());
        return service;
    }

    // Sends one command and blocks until its answer arrives. Failures come back as a string
    // beginning with "error: ", so callers tell them apart by JSON type. The lambda keeps the
    // `scripts` pointer, so that vector must outlive the call; without one the scripts are
    // dropped.
    json call(UpdaterService& service, std::string command, json arguments,
              std::vector<std::string>* scripts = nullptr) {
        auto test = make_test_call(std::move(command), std::move(arguments));
        test.call.run_script = [scripts](std::string script) {
            if (scripts)
                scripts->push_back(std::move(script));
        };
        EXPECT_TRUE(service.handle_command(test.call));
        return test.wait_json();
    }

    std::string m_root, m_served, m_base;
    // Shared by every service a test makes, which also lets a test reach the resource table that
    // the update handles live in.
    std::shared_ptr<ServiceEnvironment> m_environment = std::make_shared<ServiceEnvironment>();
    pid_t m_server{0};
    TestSigningKey m_signer;
};

TEST_F(UpdaterServiceTest, ChecksDownloadsVerifiesAndInstalls) {
    auto package = read_bytes(m_served + "/package.tar.gz");
    write_manifest("1.3.0", signed_as(package, "1.3.0"));
    auto service = make_service(m_base + "/latest.json");
    auto update = call(*service, "check", json::object());
    // Fatal on purpose: an error string or null cannot be indexed by field name, so the lines
    // after it need an object.
    ASSERT_TRUE(update.is_object()) << update;
    EXPECT_EQ(update["version"], "1.3.0");
    EXPECT_EQ(update["currentVersion"], "1.2.0");
    EXPECT_EQ(update["date"], "2026-12-01T10:00:00Z");
    EXPECT_EQ(update["body"], "Fixes");

    std::vector<std::string> events;
    EXPECT_EQ(call(*service, "download_and_install", {{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:9"}},
                   &events),
              nullptr);
    EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.3.0");
    EXPECT_EQ(stdfs::file_size(m_root + "/installed/app/lib/data.bin"), 300000u);
    // Three is the least a complete download can report: the start, one chunk and the finish.
    ASSERT_GE(events.size(), 3u);
    EXPECT_NE(events.front().find("\"event\":\"Started\""), std::string::npos);
    EXPECT_NE(events.front().find("\"contentLength\":" + std::to_string(package.size())), std::string::npos);
    EXPECT_NE(events.back().find("\"event\":\"Finished\""), std::string::npos);
    std::size_t received = 0;
    // Adds up the chunk sizes reported to the page. `"chunkLength":` is 14 characters long with
    // its quotes and colon, so `at + 14` is the first digit, and `stoul` stops at the first
    // character that is not one. The sum must be the size of the archive, not of the unpacked
    // files.
    for (auto const& event : events) {
        auto at = event.find("\"chunkLength\":");
        if (at != std::string::npos)
            received += std::stoul(event.substr(at + 14));
    }
    EXPECT_EQ(received, package.size());
    // No scratch folders are left beside the application or in it; the replaced copy is kept.
    for (auto const& entry : stdfs::directory_iterator(m_root + "/installed"))
        EXPECT_EQ(entry.path().filename(), "app");
    // Collected into a set because a directory iterator gives its entries in no fixed order.
    std::set<std::string> names;
    for (auto const& entry : stdfs::directory_iterator(m_root + "/installed/app"))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"version.txt", "lib", ".tourvane-previous", ".tourvane-files"}));
    // The line-by-line record written by `SetUp` has been replaced by a sorted JSON list. It names
    // top-level entries only: `lib` stands for everything below it.
    EXPECT_EQ(read_text(m_root + "/installed/app/.tourvane-files"), "[\"lib\",\"version.txt\"]\n");
    EXPECT_EQ(read_text(m_root + "/installed/app/.tourvane-previous/version.txt"), "1.2.0");
}

TEST_F(UpdaterServiceTest, InstallingReplacesOnlyWhatThePackageHolds) {
    // The program lives in a shared folder (~/.local/bin, a build folder) among other files.
    std::ofstream(m_root + "/installed/app/notes.txt") << "mine";
    stdfs::create_directories(m_root + "/installed/app/projects");
    std::ofstream(m_root + "/installed/app/projects/plan.md") << "plan";
    std::ofstream(m_root + "/installed/beside.txt") << "beside";
    auto package = read_bytes(m_served + "/package.tar.gz");
    write_manifest("1.3.0", signed_as(package, "1.3.0"));
    auto service = make_service(m_base + "/latest.json");
    auto update = call(*service, "check", json::object());
    EXPECT_EQ(call(*service, "download_and_install", {{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:9"}}),
              nullptr);
    EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.3.0");
    EXPECT_EQ(read_text(m_root + "/installed/app/notes.txt"), "mine");
    EXPECT_EQ(read_text(m_root + "/installed/app/projects/plan.md"), "plan");
    EXPECT_EQ(read_text(m_root + "/installed/beside.txt"), "beside");
    EXPECT_EQ(read_text(m_root + "/installed/app/.tourvane-previous/version.txt"), "1.2.0");
    // The roll-back copy takes only files of the program: `notes.txt` is in neither the record nor
    // the package, so it was not moved there.
    EXPECT_FALSE(stdfs::exists(m_root + "/installed/app/.tourvane-previous/notes.txt"));

    // A second update replaces the roll-back copy the first one made.
    auto again = call(*service, "check", json::object());
    EXPECT_EQ(call(*service, "download_and_install", {{"rid", again["rid"]}, {"onEvent", "__CHANNEL__:9"}}),
              nullptr);
    // The files replaced by the second update were those of the first, so the kept copy moves on
    // from 1.2.0 to 1.3.0. Only one generation is held.
    EXPECT_EQ(read_text(m_root + "/installed/app/.tourvane-previous/version.txt"), "1.3.0");
}

// A folder that merely has the roll-back copy's name is not taken for one. The update ends with an
// error, and both the folder's content and the installed version stay as they were.
TEST_F(UpdaterServiceTest, NeverRemovesAFolderTheUpdaterDidNotMake) {
    stdfs::create_directories(m_root + "/installed/app/.tourvane-previous");
    std::ofstream(m_root + "/installed/app/.tourvane-previous/keep.txt") << "keep";
    auto package = read_bytes(m_served + "/package.tar.gz");
    write_manifest("1.3.0", signed_as(package, "1.3.0"));
    auto service = make_service(m_base + "/latest.json");
    auto update = call(*service, "check", json::object());
    auto answer =
        call(*service, "download_and_install", {{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:9"}});
    EXPECT_TRUE(answer.is_string() &&
                answer.get<std::string>().find("was not made by the updater") != std::string::npos)
        << answer;
    EXPECT_EQ(read_text(m_root + "/installed/app/.tourvane-previous/keep.txt"), "keep");
    EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.2.0");
}

TEST_F(UpdaterServiceTest, UpdateHandlesLiveInTheResourceTable) {
    auto package = read_bytes(m_served + "/package.tar.gz");
    write_manifest("1.3.0", signed_as(package, "1.3.0"));
    auto service = make_service(m_base + "/latest.json");
    auto update = call(*service, "check", json::object());
    // Checked before the conversion below, since `get` throws when the field holds no number.
    ASSERT_TRUE(update["rid"].is_number_unsigned()) << update;
    auto rid = update["rid"].get<std::uint32_t>();
    // What `resources|close` does with the page's handle.
    EXPECT_FALSE(m_environment->resources->close(rid, {"main", "main"}).is_error());
    // The closed handle is refused by its number, before anything is installed. The manifest and
    // package are still served correctly, so the missing handle is the only reason left for the
    // error.
    EXPECT_EQ(call(*service, "download_and_install", {{"rid", rid}, {"onEvent", "__CHANNEL__:9"}}),
              "error: The resource id " + std::to_string(rid) + " is invalid.");
    EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.2.0");
}

// Each manifest is valid JSON of the wrong shape, such as a string where `platforms` should be an
// object or a number for the version. One service takes them all in turn, so a bad answer must not
// spoil the next `check` either.
TEST_F(UpdaterServiceTest, MalformedManifestsAnswerAnError) {
    auto service = make_service(m_base + "/latest.json");
    for (auto const& manifest : std::vector<json>{
             {{"version", "1.3.0"}, {"platforms", "linux-x86_64"}},
             {{"version", "1.3.0"}, {"platforms", json::array({1, 2})}},
             {{"version", "1.3.0"}, {"platforms", {{"linux-x86_64", 5}}}},
             {{"version", "1.3.0"}, {"platforms", {{"linux-x86_64", {{"url", 1}, {"signature", "s"}}}}}},
             {{"version", 130}},
             {{"version", "1.3.0"}},
             json::array({1}),
         }) {
        std::ofstream(m_served + "/latest.json") << manifest.dump();
        auto answer = call(*service, "check", json::object());
        // `rfind(text, 0)` can match only at position 0, which makes it a "starts with" test. The
        // type is tested first because `get<std::string>` throws on any other kind of value.
        EXPECT_TRUE(answer.is_string() && answer.get<std::string>().rfind("error: ", 0) == 0)
            << manifest << " -> " << answer;
    }
}

TEST_F(UpdaterServiceTest, RefusesATamperedPackageAndKeepsTheInstalledOne) {
    // Only this copy in memory gets its last byte flipped. The signature made from it is well
    // formed and from the right key, yet does not fit the file on the server.
    auto package = read_bytes(m_served + "/package.tar.gz");
    package.back() ^= 0xFF;
    write_manifest("1.3.0", signed_as(package, "1.3.0")); // signs other bytes than those served
    auto service = make_service(m_base + "/latest.json");
    auto update = call(*service, "check", json::object());
    auto answer =
        call(*service, "download_and_install", {{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:9"}});
    EXPECT_EQ(answer, "error: The signature verification failed");
    EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.2.0");
}

TEST_F(UpdaterServiceTest, AnswersNullWithoutANewerVersion) {
    // The offered version equals the running one, so `check` answers null without objecting to a
    // signature that is no signature at all.
    write_manifest("1.2.0", "unused");
    EXPECT_EQ(call(*make_service(m_base + "/latest.json"), "check", json::object()), nullptr);
    // A 204 answer means "no update" and gives null, while a 500 is a failure and must not be
    // mistaken for it.
    EXPECT_EQ(call(*make_service(m_base + "/status/204"), "check", json::object()), nullptr);
    auto failed = call(*make_service(m_base + "/status/500"), "check", json::object());
    EXPECT_TRUE(failed.is_string() && failed.get<std::string>().rfind("error: ", 0) == 0) << failed;
}

// A name holding a line break once split the record of the program's files, so that later updates took a
// user's file for the program's: every control character, at any depth, refuses the package, update
// after update, and the user's file stays.
TEST_F(UpdaterServiceTest, PackageEntriesNamedWithControlCharactersAreRefusedUpdateAfterUpdate) {
    std::ofstream(m_root + "/installed/app/user-notes.txt") << "mine";
    std::vector<std::string> hostile_names;
    // Covers the 31 control characters from 0x01 to 0x1F. Zero is left out because no file name
    // can hold it.
    for (int c = 1; c < 0x20; ++c)
        hostile_names.push_back("x" + std::string(1, char(c)) + "user-notes.txt");
    // Beyond that range come DEL, then U+0085 as its two UTF-8 bytes, then a byte that is not
    // valid UTF-8, and last a line break in a nested name. Each escape ends before the `u`, which
    // is no hexadecimal digit.
    hostile_names.push_back("x\x7fuser-notes.txt");
    hostile_names.push_back("x\xc2\x85user-notes.txt");
    hostile_names.push_back("x\xffuser-notes.txt");
    hostile_names.push_back("lib/deep\nuser-notes.txt");
    auto service = make_service(m_base + "/latest.json");
    for (auto const& name : hostile_names) {
        // The folder is rebuilt for each name, otherwise an earlier bad entry would stay in the
        // archive and could cause the refusal by itself.
        stdfs::remove_all(m_root + "/hostile");
        stdfs::create_directories(m_root + "/hostile/app/lib");
        std::ofstream(m_root + "/hostile/app/version.txt") << "1.3.0";
        std::ofstream(m_root + "/hostile/app/" + name) << "replaced";
        serve_package_from("hostile");
        for (int round = 0; round < 3; ++round) {
            auto answer = update_once(*service);
            // The name is printed with the `replace` handler because a plain `dump` throws on text
            // that is not UTF-8, such as the name with the 0xFF byte.
            ASSERT_TRUE(answer.is_string())
                << json(name).dump(-1, ' ', true, json::error_handler_t::replace) << answer;
            EXPECT_EQ(answer.get<std::string>().rfind(
                          "error: the update package holds an entry whose name is not plain text: ", 0),
                      0u)
                << answer;
        }
        EXPECT_EQ(read_text(m_root + "/installed/app/user-notes.txt"), "mine");
        EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.2.0");
    }
    // A clean update keeps its record as one list that no name can split.
    std::ofstream(m_root + "/package/app/a name with spaces.txt") << "fine";
    serve_package_from("package");
    EXPECT_EQ(update_once(*service), nullptr);
    EXPECT_EQ(read_text(m_root + "/installed/app/.tourvane-files"),
              "[\"a name with spaces.txt\",\"lib\",\"version.txt\"]\n");
    // The second run has to read back the record the first one wrote, so a name with spaces is
    // shown to survive the round trip while `user-notes.txt`, which is not in the list, is left
    // alone.
    EXPECT_EQ(update_once(*service), nullptr);
    EXPECT_EQ(read_text(m_root + "/installed/app/user-notes.txt"), "mine");
}

// The manifest is not signed: a package signed for another version (an older one) is refused, never
// installed as the version the manifest names.
TEST_F(UpdaterServiceTest, ASignedPackageIsNeverInstalledAsAnotherVersion) {
    auto service = make_service(m_base + "/latest.json");
    for (char const* signed_version : {"1.1.0", "1.3", "1.3.0.1", "1.3.0-beta"}) {
        serve_package_from("package", signed_version);
        EXPECT_EQ(update_once(*service),
                  "error: The signature verification failed: the signed comment does not "
                  "name version 1.3.0 (it must hold version:1.3.0)")
            << signed_version;
        EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.2.0");
    }
    // Reads the archive that the last round of the loop packed. It is signed as it stands, so only
    // the missing version can cause the refusal.
    auto package = read_bytes(m_served + "/package.tar.gz");
    write_manifest("1.3.0", m_signer.sign(package)); // no version in the signed comment at all
    EXPECT_EQ(
        update_once(*service).get<std::string>().rfind("error: The signature verification failed: the signed "
                                                       "comment does not name version 1.3.0",
                                                       0),
        0u);
    // The counterpart to the refusals: the same files with the right version in the signed comment
    // install, so it was the comment that stopped the others.
    serve_package_from("package", "1.3.0");
    EXPECT_EQ(update_once(*service), nullptr);
    EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.3.0");
}

TEST(UpdaterSettings, ReadsTheSection) {
    EXPECT_TRUE(UpdaterSettings::parse(nullptr).is_error());
    EXPECT_NE(UpdaterSettings::parse({{"endpoints", json::array()}})
                  .error()
                  .message()
                  .find("missing field `pubkey`"),
              std::string::npos);
    // The two `http` cases belong together: such an endpoint is refused by default, and is
    // accepted once `dangerousInsecureTransportProtocol` is set.
    EXPECT_NE(UpdaterSettings::parse({{"endpoints", {"http://x/latest.json"}}, {"pubkey", "k"}})
                  .error()
                  .message()
                  .find("The configured updater endpoint must use a secure protocol like `https`."),
              std::string::npos);
    EXPECT_FALSE(
        UpdaterSettings::parse(
            {{"endpoints", {"http://x"}}, {"pubkey", "k"}, {"dangerousInsecureTransportProtocol", true}})
            .is_error());
}

// The result is 1, 0 or -1 for newer, equal or older. Parts compare as numbers, so 10 is above 9
// and beta.10 above beta.2, where text order would say the opposite. A pre-release is below its
// release and a leading `v` does not count. "1.2" lacks a third part, and the result tests as
// false.
TEST(UpdaterVersions, Compare) {
    EXPECT_EQ(compare_versions("1.3.0", "1.2.0"), 1);
    EXPECT_EQ(compare_versions("v1.2.0", "1.2.0"), 0);
    EXPECT_EQ(compare_versions("1.2.0-beta.2", "1.2.0"), -1);
    EXPECT_EQ(compare_versions("1.2.0-beta.10", "1.2.0-beta.2"), 1);
    EXPECT_EQ(compare_versions("1.10.0", "1.9.9"), 1);
    EXPECT_FALSE(compare_versions("1.2", "1.2.0"));
}

} // namespace tourvane

namespace tourvane {

// The percent-encoded form matters because `{{` may reach the updater as `%7B%7B`, in upper or
// lower case. Both forms may stand in one address, each is filled with the plain value, and a
// placeholder with an unknown name is left as written.
TEST(UpdaterPlaceholders, AreFilledAsWrittenAndPercentEncoded) {
    struct Case {
        char const* endpoint;
        char const* expected;
    } cases[] = {
        {"https://u.example/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}",
         "https://u.example/linux/x86_64/1.2.0/tar.gz"},
        {"https://u.example/"
         "%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D?v=%7B%7Bcurrent_version%7D%7D&b=%7B%7Bbundle_type%7D%7D",
         "https://u.example/linux-x86_64?v=1.2.0&b=tar.gz"},
        {"https://u.example/%7b%7bcurrent_version%7d%7d/{{current_version}}",
         "https://u.example/1.2.0/1.2.0"},
        {"https://u.example/{{unknown}}/latest.json", "https://u.example/{{unknown}}/latest.json"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(fill_placeholders(c.endpoint, "1.2.0"), c.expected) << c.endpoint;
}

TEST_F(UpdaterServiceTest, ManifestsWithoutAPackageAddressOrSignatureSayWhichFieldIsMissing) {
    auto service = make_service(m_base + "/latest.json");
    // The last case has no `platforms` and puts `url` at the top level. Its error names the
    // signature and not the address, which shows that the flat form of the manifest is read as
    // well.
    struct Case {
        json manifest;
        char const* expected;
    } cases[] = {
        {{{"version", "1.3.0"}, {"platforms", {{"linux-x86_64", {{"signature", "s"}}}}}},
         "error: the `url` field was not set on the updater response"},
        {{{"version", "1.3.0"}, {"platforms", {{"linux-x86_64", {{"url", m_base + "/package.tar.gz"}}}}}},
         "error: the `signature` field was not set on the updater response"},
        {{{"version", "1.3.0"}, {"url", m_base + "/package.tar.gz"}},
         "error: the `signature` field was not set on the updater response"},
    };
    for (auto const& c : cases) {
        std::ofstream(m_served + "/latest.json") << c.manifest.dump();
        EXPECT_EQ(call(*service, "check", json::object()), c.expected) << c.manifest;
    }
}

// Update servers that answer too much, too deep or nothing at all: every call is answered with an
// error, nothing is installed and no downloaded file stays behind.
TEST_F(UpdaterServiceTest, HostileUpdateServersAreAnsweredWithAnError) {
    auto package = read_bytes(m_served + "/package.tar.gz");
    std::string downloads = m_root + "/downloads";
    stdfs::create_directories(downloads);
    // Temporary files are sent to an empty folder of this test's own, so that anything left over
    // after a refusal shows up in the `is_empty` check below.
    setenv("TMPDIR", downloads.c_str(), 1);
    // An empty `package_url` marks a case in which `check` itself has to fail; the manifest then
    // names the real package. `expected` is compared as the beginning of the answer only.
    struct Case {
        char const* name;
        std::string endpoint;
        std::string package_url;
        char const* expected;
    } cases[] = {
        {"a manifest nested 100000 deep", m_base + "/nested/100000", "",
         "error: Could not fetch a valid release JSON from the remote: the update manifest is nested too "
         "deeply"},
        {"a manifest server that stalls", m_base + "/stall", "",
         "error: Could not fetch a valid release JSON"},
        {"a package server that stalls", m_base + "/latest.json", m_base + "/stall", "error: request failed"},
        {"a package without end", m_base + "/latest.json", m_base + "/endless",
         "error: the answer is larger than 1048576 bytes"},
        {"a package announcing 6 GB", m_base + "/latest.json", m_base + "/announces-6-GB",
         "error: the answer is larger than 1048576 bytes"},
    };
    for (auto const& c : cases) {
        json manifest{{"version", "1.3.0"},
                      {"platforms",
                       {{"linux-x86_64",
                         {{"url", c.package_url.empty() ? m_base + "/package.tar.gz" : c.package_url},
                          {"signature", signed_as(package, "1.3.0")}}}}}};
        std::ofstream(m_served + "/latest.json") << manifest.dump();
        auto service = make_service(c.endpoint);
        // The limits are lowered before the first call so that a stalled server costs about a
        // second and an endless one about a megabyte. 1024 * 1024 is the 1048576 named in the
        // expected errors.
        service->settings().stall_seconds = 1;
        service->settings().max_package_bytes = 1024 * 1024;
        auto update = call(*service, "check", json::object());
        // The cases part here. A bad manifest server is caught by `check` and there is no handle
        // to go on with; a bad package server gets past it and must fail in the download.
        if (!update.is_object()) {
            ASSERT_TRUE(update.is_string()) << c.name << ": " << update;
            EXPECT_EQ(update.get<std::string>().rfind(c.expected, 0), 0u) << c.name << ": " << update;
            continue;
        }
        auto answer =
            call(*service, "download_and_install", {{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:9"}});
        ASSERT_TRUE(answer.is_string()) << c.name << ": " << answer;
        EXPECT_EQ(answer.get<std::string>().rfind(c.expected, 0), 0u) << c.name << ": " << answer;
        EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.2.0") << c.name;
        EXPECT_TRUE(stdfs::is_empty(downloads)) << c.name;
    }
    // The environment belongs to the whole process, so later tests would otherwise be pointed at a
    // folder that `TearDown` has removed.
    unsetenv("TMPDIR");
}

TEST_F(UpdaterServiceTest, ASignedPackageNamingFilesThatAreNotTheProgramsTouchesNothing) {
    // Beside the program: another application's folder and a file of the user's.
    stdfs::create_directories(m_root + "/installed/app/other-app");
    std::ofstream(m_root + "/installed/app/other-app/data.db") << "theirs";
    std::ofstream(m_root + "/installed/app/notes.txt") << "mine";
    for (auto const* entry : {"other-app/data.db", "notes.txt"}) {
        stdfs::remove_all(m_root + "/hostile");
        // Creates `app` in both cases, and `app/other-app` as well for the nested entry, because a
        // stream does not create missing folders.
        stdfs::create_directories(stdfs::path(m_root + "/hostile/app/" + entry).parent_path());
        // A text found nowhere else: if any part of this package were installed, `version.txt`
        // would show it.
        std::ofstream(m_root + "/hostile/app/version.txt") << "6.6.6";
        std::ofstream(m_root + "/hostile/app/" + entry) << "replaced";
        ASSERT_EQ(
            std::system(("tar -czf " + m_served + "/hostile.tar.gz -C " + m_root + "/hostile app").c_str()),
            0);
        auto package = read_bytes(m_served + "/hostile.tar.gz");
        json manifest{
            {"version", "1.3.0"},
            {"platforms",
             {{"linux-x86_64",
               {{"url", m_base + "/hostile.tar.gz"}, {"signature", signed_as(package, "1.3.0")}}}}}};
        std::ofstream(m_served + "/latest.json") << manifest.dump();
        auto service = make_service(m_base + "/latest.json");
        // Two updates in a row: the second one's clean-up of the first one's roll-back copy must not
        // take anything of the others with it either.
        for (int round = 0; round < 2; ++round) {
            auto update = call(*service, "check", json::object());
            auto answer = call(*service, "download_and_install",
                               {{"rid", update["rid"]}, {"onEvent", "__CHANNEL__:9"}});
            // Ownership is judged by top-level entry, so the error for `other-app/data.db` names
            // `other-app`. `version.txt` does belong to the program, yet it stays at 1.2.0 too:
            // one foreign entry stops the whole update.
            EXPECT_EQ(answer, "error: Failed to move the new app into place: " + m_root + "/installed/app/" +
                                  stdfs::path(entry).begin()->string() + " is not a file of this program")
                << entry;
        }
        EXPECT_EQ(read_text(m_root + "/installed/app/other-app/data.db"), "theirs") << entry;
        EXPECT_EQ(read_text(m_root + "/installed/app/notes.txt"), "mine") << entry;
        EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.2.0") << entry;
    }
}

} // namespace tourvane

namespace tourvane {

// An archive made by Python's tarfile, which can hold entries of every kind without privileges:
// `entries` is Python code adding them to the open archive `t`.
static void write_archive(std::string const& path, std::string const& entries) {
    // The lines in `entries` become part of the `with` block, so each needs four spaces of
    // indentation. The helper attaches data to regular files only; a link or device is a header
    // with a name and a type. The path is pasted between single quotes and must not contain one.
    std::string script =
        "import io, tarfile\n"
        "def add(t, name, data=b'', kind=tarfile.REGTYPE, link=''):\n"
        "    info = tarfile.TarInfo(name); info.type = kind; info.linkname = link; info.size = len(data)\n"
        "    t.addfile(info, io.BytesIO(data) if kind == tarfile.REGTYPE else None)\n"
        "with tarfile.open('" +
        path +
        "', 'w:gz') as t:\n"
        "    add(t, 'app', kind=tarfile.DIRTYPE)\n"
        "    add(t, 'app/version.txt', b'1.3.0')\n" +
        entries;
    // The quoted heredoc marker stops the shell from expanding anything in the script, and `$(cat
    // ...)` in double quotes hands it to Python as a single argument, line breaks included.
    ASSERT_EQ(std::system(("python3 -c \"$(cat <<'EOF_SCRIPT'\n" + script + "\nEOF_SCRIPT\n)\"").c_str()), 0);
}

// A package installs regular files and folders only, and no more than its bound in all: a link, a
// device, a FIFO, a name leaving the folder or too many bytes refuse the whole package.
TEST_F(UpdaterServiceTest, APackageOfOtherKindsOfEntriesOrTooManyBytesIsRefusedWhole) {
    // In each archive `version.txt` comes before the entry that is refused. The installed version
    // must still be 1.2.0 afterwards, so entries already unpacked may not reach the application
    // before the whole archive has been accepted.
    struct Case {
        char const* entries;
        char const* refusal;
    } const cases[] = {
        {"    add(t, 'app/pipe', kind=tarfile.FIFOTYPE)\n", "the entry app/pipe is a FIFO"},
        {"    add(t, 'app/tty', kind=tarfile.CHRTYPE)\n", "the entry app/tty is a character device"},
        {"    add(t, 'app/disk', kind=tarfile.BLKTYPE)\n", "the entry app/disk is a block device"},
        {"    add(t, 'app/home', kind=tarfile.SYMTYPE, link='/home')\n",
         "the entry app/home is a symbolic link"},
        {"    add(t, 'app/again', kind=tarfile.LNKTYPE, link='app/version.txt')\n",
         "the entry app/again is a hard link"},
        {"    add(t, 'app/../../escaped.txt', b'x')\n",
         "the entry app/../../escaped.txt leaves the package's folder"},
        {"    add(t, 'app/big.bin', bytes(9 * 1024 * 1024))\n", "it unpacks to more than 8388608 bytes"},
    };
    auto service = make_service(m_base + "/latest.json");
    // 8 * 1024 * 1024 is the 8388608 in the expected error. The 9 MiB of zeros in the last case
    // pack down to very little, so it is the unpacked size that has to be counted, not the
    // download.
    service->settings().max_unpacked_bytes = 8 * 1024 * 1024;
    // Serves the archive of those entries, signed, as version 1.3.0.
    auto serve_archive = [&](std::string const& entries) {
        write_archive(m_served + "/kinds.tar.gz", entries);
        auto package = read_bytes(m_served + "/kinds.tar.gz");
        json manifest{{"version", "1.3.0"},
                      {"platforms",
                       {{"linux-x86_64",
                         {{"url", m_base + "/kinds.tar.gz"}, {"signature", signed_as(package, "1.3.0")}}}}}};
        std::ofstream(m_served + "/latest.json") << manifest.dump();
    };
    for (auto const& c : cases) {
        serve_archive(c.entries);
        auto answer = update_once(*service);
        ASSERT_TRUE(answer.is_string()) << c.entries << answer;
        EXPECT_EQ(answer.get<std::string>().rfind(
                      std::string("error: cannot unpack the update package: ") + c.refusal, 0),
                  0u)
            << answer;
        EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.2.0") << c.entries;
    }
    // The same package without them installs.
    serve_archive("    add(t, 'app/lib/data.bin', bytes(1000))\n");
    EXPECT_EQ(update_once(*service), nullptr);
    EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.3.0");
    // The archive has no entry of its own for `app/lib`, so the folder had to be created from the
    // file's path.
    EXPECT_EQ(stdfs::file_size(m_root + "/installed/app/lib/data.bin"), 1000u);
}

// A record of the program's files in the old form (one name a line) that an earlier package poisoned:
// the name "x\nuser-notes.txt" split into "x" and a user's file. Over two updates that name the user's
// file, the file stays the user's; so does a folder of the user's that such a record names.
TEST_F(UpdaterServiceTest, AnOldFormRecordOfTheProgramsFilesIsNotTrustedForAUsersFiles) {
    // `record` is the old list as found on disk, `users_entry` the user's file, which the new
    // package also contains, and `poisoned_by` the earlier package's oddly named file, or null
    // where the record simply names a folder. Read by lines, the first record gives `version.txt`,
    // `x` and `user-notes.txt`, though the last two were one name.
    struct Case {
        char const* record;
        char const* users_entry;
        char const* poisoned_by;
    } const cases[] = {
        {"version.txt\nx\nuser-notes.txt\n", "user-notes.txt", "x\nuser-notes.txt"},
        {"version.txt\ndocs\n", "docs/user-notes.txt", nullptr},
    };
    for (auto const& c : cases) {
        // Each case starts from an empty application folder, so neither the record nor the
        // roll-back copy of the case before can influence it.
        stdfs::remove_all(m_root + "/installed/app");
        stdfs::create_directories(m_root + "/installed/app/docs");
        std::ofstream(m_root + "/installed/app/version.txt") << "1.2.0";
        std::ofstream(m_root + "/installed/app/.tourvane-files") << c.record;
        std::ofstream(m_root + "/installed/app/" + c.users_entry) << "mine";
        if (c.poisoned_by)
            std::ofstream(m_root + "/installed/app/" + c.poisoned_by) << "the old package's";
        stdfs::remove_all(m_root + "/hostile");
        stdfs::create_directories(stdfs::path(m_root + "/hostile/app/" + c.users_entry).parent_path());
        std::ofstream(m_root + "/hostile/app/version.txt") << "1.3.0";
        std::ofstream(m_root + "/hostile/app/" + std::string(c.users_entry)) << "replaced";
        serve_package_from("hostile");
        auto service = make_service(m_base + "/latest.json");
        // The first part of the path, which is what the error names: `docs` for
        // `docs/user-notes.txt`, and the file itself for `user-notes.txt`.
        auto top = stdfs::path(c.users_entry).begin()->string();
        // The second round shows that a refused update does not change the record in a way that
        // would let the same package through next time.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(update_once(*service), "error: Failed to move the new app into place: " + m_root +
                                                 "/installed/app/" + top + " is not a file of this program")
                << c.record;
        EXPECT_EQ(read_text(m_root + "/installed/app/" + c.users_entry), "mine") << c.record;
        // The program's own regular file in the old record is still the program's.
        stdfs::remove_all(m_root + "/hostile/app/" + top);
        // With the user's entry taken out, the package holds only `version.txt`. It must now
        // install, which shows that the old record still counts for the program's own file and was
        // not simply thrown away.
        serve_package_from("hostile");
        EXPECT_EQ(update_once(*service), nullptr) << c.record;
        EXPECT_EQ(read_text(m_root + "/installed/app/version.txt"), "1.3.0") << c.record;
        EXPECT_EQ(read_text(m_root + "/installed/app/" + c.users_entry), "mine") << c.record;
    }
}

} // namespace tourvane
