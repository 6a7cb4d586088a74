/*
 * Sends `fs` commands to FsService::handle_command and compares the JSON answers, error text
 * included, with what then stands on disk in scratch folders. Every call carries an access
 * resolved by a CommandGate, since the paths a call may touch depend on it. Two tests build their
 * own environment and service, while the others share a fixture whose run helper makes a call,
 * sends it and waits for the answer. In the handle tests the order of calls matters, because a
 * resource id and its file position carry over from one call to the next.
 */
#include "services/fs/FsService.h"

#include "ipc/InvokeTesting.h"
#include "registry/CommandGate.h"

#include <filesystem>
#include <fstream>
#include <glib.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace tourvane {

using json = nlohmann::json;

// Takes one access through the path commands: a write in the local-data folder passes, while the
// same write outside it is refused until the scope is widened. A refusal repeats the path just as
// the page sent it.
TEST(FsService, WritesOnlyInsideTheScopeAndPickedFiles) {
    char pattern[] = "/tmp/tourvane-fs-XXXXXX";
    std::string root = mkdtemp(pattern);
    // The final 0 keeps an XDG_DATA_HOME that is already set, so the lines below ask
    // folders.local_data() for the folder and do not build it from root.
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 0);
    auto environment = ServiceEnvironment::for_identifier("com.tourvane.desktop.fstest");
    auto folders = environment->folders;
    std::filesystem::create_directories(folders.local_data());
    auto scope = environment->file_scope;
    FsService service(environment);
    CommandGate gate(compiled_capability_tables());
    // Resolved once, for write_file, and then passed with the other commands too: the calls go
    // straight to handle_command, so what matters here is the access each one carries.
    auto access = *gate.resolve_command_access("plugin:fs|write_file", "main", "main", OriginClass::local());

    // with_header = false leaves the path out, which is the only way to reach the "missing file
    // path" answer.
    auto write = [&](std::string path, InvokeBody body, bool with_header = true) {
        auto call = make_test_call("write_file", std::move(body), access);
        if (with_header) {
            // With no extra characters allowed, the slashes are escaped as well as the space in
            // "attachments file.pdf", so the service must decode the header before it can find the
            // file.
            g_autofree char* escaped = g_uri_escape_string(path.c_str(), nullptr, false);
            call.call.headers["path"] = escaped;
        }
        EXPECT_TRUE(service.handle_command(call.call));
        return call.wait_json();
    };
    auto inside = folders.local_data() + "/attachments file.pdf";
    EXPECT_EQ(write(inside, Bytes{1, 2, 3}), nullptr);
    EXPECT_EQ(std::filesystem::file_size(inside), 3u);
    EXPECT_EQ(write(inside, Bytes{9}), nullptr); // replaces the whole content
    EXPECT_EQ(std::filesystem::file_size(inside), 1u);

    auto outside = root + "/report.pdf";
    EXPECT_EQ(write(outside, Bytes{1}), "error: forbidden path: " + outside);
    // The service holds the same environment and therefore the same scope object, so the new path
    // counts from the next call on without building the service again.
    scope->allow_path(outside, FileScope::Depth::File); // what the save dialog does
    EXPECT_EQ(write(outside, Bytes{1}), nullptr);
    // As text this path begins with the allowed folder, but ".." leads to its parent. A prefix
    // check on the raw string would let it through; the check on the canonical form does not.
    EXPECT_EQ(write(folders.local_data() + "/../escape.pdf", Bytes{1}),
              "error: forbidden path: " + folders.local_data() + "/../escape.pdf");
    // The path is allowed by now, so this error can only come from the absent header, and the next
    // one only from a JSON body where raw bytes are expected.
    EXPECT_EQ(write(outside, Bytes{1}, false), "error: missing file path");
    EXPECT_EQ(write(outside, json::object()), "error: unexpected invoke body");

    auto read = make_test_call("read_file", json{{"path", inside}}, access);
    service.handle_command(read.call);
    // The 9 is the single byte left by the second write; raw bytes reach the test as a JSON binary
    // value.
    EXPECT_EQ(read.wait_json(), json::binary({9}));
    auto read_outside = make_test_call("read_file", json{{"path", "/etc/passwd"}}, access);
    service.handle_command(read_outside.call);
    EXPECT_EQ(read_outside.wait_json(), "error: forbidden path: /etc/passwd");
    auto mkdir = make_test_call("mkdir", json{{"path", folders.local_data() + "/attachments"}}, access);
    service.handle_command(mkdir.call);
    EXPECT_EQ(mkdir.wait_json(), nullptr);
    auto run = [&](char const* command, json arguments) {
        auto call = make_test_call(command, std::move(arguments), access);
        EXPECT_TRUE(service.handle_command(call.call));
        return call.wait_json();
    };
    auto copy = folders.local_data() + "/copy.pdf";
    EXPECT_EQ(run("copy_file", {{"fromPath", inside}, {"toPath", copy}}), nullptr);
    // The source is allowed and only the target is not, which shows that both ends of a copy are
    // checked.
    EXPECT_EQ(run("copy_file", {{"fromPath", inside}, {"toPath", "/tmp/escaped.pdf"}}),
              "error: forbidden path: /tmp/escaped.pdf");
    EXPECT_EQ(run("rename", {{"oldPath", copy}, {"newPath", copy + ".old"}}), nullptr);
    EXPECT_EQ(run("truncate", {{"path", copy + ".old"}, {"len", 0}}), nullptr);
    EXPECT_EQ(std::filesystem::file_size(copy + ".old"), 0u);
    // rfind with position 0 matches at the start only, so this compares the beginning of the
    // message and leaves the explanation after the argument name open.
    EXPECT_EQ(run("truncate", {{"path", copy + ".old"}, {"len", -1}})
                  .get<std::string>()
                  .rfind("error: invalid args `len`", 0),
              0u);
    std::filesystem::remove_all(root);
}

// A service over a scratch local-data folder, with the main window's grants for every command.
class FsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tourvane-fs-XXXXXX";
        m_root = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        m_environment = ServiceEnvironment::for_identifier("com.tourvane.desktop.fstest");
        // The folders are read once per process: each test empties the folder first.
        m_folder = m_environment->folders.local_data();
        // Files left by an earlier test would break those that look at the whole folder, such as
        // the read_dir test, which compares the full set of names.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_service = std::make_unique<FsService>(m_environment);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // Sends one command and waits for its answer: null for success without a value, the value
    // itself, or a string starting with "error: " for a rejection. The headers are needed by
    // `write`, whose body is raw bytes and so has no room for the rid.
    json run(std::string command, InvokeBody arguments, std::map<std::string, std::string> headers = {}) {
        // Every command with the grants of write_file: the local-data folder and below.
        static CommandGate const s_gate(compiled_capability_tables());
        auto access =
            *s_gate.resolve_command_access("plugin:fs|write_file", "main", "main", OriginClass::local());
        auto call = make_test_call(command, std::move(arguments), access);
        call.call.headers = std::move(headers);
        EXPECT_TRUE(m_service->handle_command(call.call)) << command;
        return call.wait_json();
    }

    // Tests the type first, because get<std::string>() throws on any other JSON value. For "len"
    // it accepts every string that starts with "error: invalid args `len`".
    static bool refused_naming(json const& answer, std::string const& argument) {
        return answer.is_string() &&
               answer.get<std::string>().rfind("error: invalid args `" + argument + "`", 0) == 0;
    }

    std::string m_root, m_folder;
    std::shared_ptr<ServiceEnvironment> m_environment;
    std::unique_ptr<FsService> m_service;
};

// Each case has one wrong argument, and the answer must name it, with a dotted name for a nested
// one. No handle 1 was opened here, so the cases with a rid also show that arguments are checked
// before the handle is looked up.
TEST_F(FsServiceTest, WrongArgumentTypesAreRefusedNamingTheArgument) {
    struct Case {
        char const* command;
        json arguments;
        char const* argument;
    };
    auto path = m_folder + "/x";
    // The large numbers sit at different limits: 4294967296 is one more than 32 bits hold; 1u <<
    // 30 fits in 32 bits but exceeds max_read_length, 67108864; 18446744073709551615 fits in 64
    // unsigned bits but not in a signed file offset.
    for (auto const& [command, arguments, argument] : std::vector<Case>{
             {"mkdir", {{"path", path}, {"options", {{"recursive", "yes"}}}}, "options.recursive"},
             {"mkdir", {{"path", path}, {"options", 5}}, "options"},
             {"remove", {{"path", path}, {"options", {{"recursive", 1}}}}, "options.recursive"},
             {"mkdir", {{"path", 7}}, "path"},
             {"open", {{"path", path}, {"options", {{"write", "true"}}}}, "options.write"},
             {"open", {{"path", path}, {"options", {{"mode", -1}}}}, "options.mode"},
             {"read", {{"rid", "1"}, {"len", 1}}, "rid"},
             {"read", {{"rid", 1}, {"len", 4294967296ll}}, "len"},
             {"read", {{"rid", 1}, {"len", 1u << 30}}, "len"},
             {"seek", {{"rid", 1}, {"offset", 0}, {"whence", 3}}, "whence"},
             {"seek", {{"rid", 1}, {"offset", 1.5}}, "offset"},
             {"ftruncate", {{"rid", 1}, {"len", -1}}, "len"},
             {"truncate", {{"path", path}, {"len", 18446744073709551615ull}}, "len"},
         })
        EXPECT_TRUE(refused_naming(run(command, arguments), argument)) << command << " " << arguments;
    // The mkdir and open cases name this path, so its absence shows that they were refused before
    // anything was created.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FsServiceTest, FolderEntriesThatAreNotUtf8ArriveWithReplacementCharacters) {
    // The byte e9 opens a three-byte sequence in UTF-8, and the dot cannot continue it, so the
    // name is invalid and the byte becomes U+FFFD, written ef bf bd. The dot also ends the hex
    // escape; a hex digit in its place would be taken into it.
    std::ofstream(m_folder + "/caf\xe9.txt") << "x";
    std::ofstream(m_folder + "/plain.txt") << "y";
    auto entries = run("read_dir", json{{"path", m_folder}});
    ASSERT_TRUE(entries.is_array()) << entries;
    // A set, because a folder's entries come in no fixed order.
    std::set<std::string> names;
    for (auto const& entry : entries)
        names.insert(entry["name"].get<std::string>());
    EXPECT_EQ(names, (std::set<std::string>{"caf\xef\xbf\xbd.txt", "plain.txt"}));
}

TEST_F(FsServiceTest, OpenFilesAreHandlesThatResourcesClose) {
    auto path = m_folder + "/log.txt";
    auto rid = run("create", json{{"path", path}});
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    // The rid travels as text in the header of `write`, but as a number in the JSON arguments.
    auto rid_text = std::to_string(rid.get<std::uint32_t>());
    EXPECT_EQ(run("write", Bytes{'a', 'b', 'c', 'd', 'e'}, {{"rid", rid_text}}), 5);
    EXPECT_EQ(run("seek", json{{"rid", rid}, {"offset", 1}, {"whence", 0}}), 1);
    // Cuts "abcde" down to "abc", which is what the second handle reads further down.
    EXPECT_EQ(run("ftruncate", json{{"rid", rid}, {"len", 3}}), nullptr);
    EXPECT_EQ(run("fstat", json{{"rid", rid}})["size"], 3);
    // Closes the handle through the resource table, under the same "main" labels that run uses.
    // The id is then unknown, so fstat fails at the lookup and not on a closed descriptor.
    EXPECT_FALSE(m_environment->resources->close(rid.get<std::uint32_t>(), {"main", "main"}).is_error());
    EXPECT_EQ(run("fstat", json{{"rid", rid}}), "error: The resource id " + rid_text + " is invalid.");

    auto reader = run("open", json{{"path", path}, {"options", {{"read", true}}}});
    ASSERT_TRUE(reader.is_number_unsigned()) << reader;
    // The reads share one position: two bytes give "ab", the next read asks for 100 and gets the
    // one byte left, and the empty answer after it marks the end.
    EXPECT_EQ(run("read", json{{"rid", reader}, {"len", 2}}), json::binary({'a', 'b'}));
    EXPECT_EQ(run("read", json{{"rid", reader}, {"len", 100}}), json::binary({'c'}));
    EXPECT_EQ(run("read", json{{"rid", reader}, {"len", 100}}), json::binary(Bytes{}));
    // A file opened for reading cannot be written.
    auto refused = run("write", Bytes{'x'}, {{"rid", std::to_string(reader.get<std::uint32_t>())}});
    EXPECT_TRUE(refused.is_string() && refused.get<std::string>().rfind("error: ", 0) == 0) << refused;
    EXPECT_EQ(run("open", json{{"path", "/etc/passwd"}}), "error: forbidden path: /etc/passwd");
}

TEST_F(FsServiceTest, TextFileLinesOneAtATimeThenTheHandleIsGone) {
    auto path = m_folder + "/lines.txt";
    // Covers three endings: "\r\n", "\n" and a last line with none.
    std::ofstream(path) << "first\r\nsecond\nthird";
    auto rid = run("read_text_file_lines", json{{"path", path}});
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    std::vector<json> lines;
    // Three lines need four calls: the fourth answers null and closes the handle, so a fifth finds
    // an invalid id instead of a second null.
    for (int i = 0; i < 4; ++i)
        lines.push_back(run("read_text_file_lines_next", json{{"rid", rid}}));
    EXPECT_EQ(lines, (std::vector<json>{"first", "second", "third", nullptr}));
    EXPECT_EQ(run("read_text_file_lines_next", json{{"rid", rid}}),
              "error: The resource id " + std::to_string(rid.get<std::uint32_t>()) + " is invalid.");
}

TEST_F(FsServiceTest, LstatDescribesTheLinkAndSizeAddsUpAFolder) {
    std::filesystem::create_directories(m_folder + "/tree/inner");
    std::ofstream(m_folder + "/tree/a.bin") << std::string(10, 'a');
    std::ofstream(m_folder + "/tree/inner/b.bin") << std::string(5, 'b');
    std::filesystem::create_symlink(m_folder + "/tree/a.bin", m_folder + "/link.bin");
    // 15 is 10 for a.bin plus 5 for inner/b.bin, so nested files count and the folders themselves
    // add nothing. The link lies outside tree and is not part of the sum.
    EXPECT_EQ(run("size", json{{"path", m_folder + "/tree"}}), 15);
    EXPECT_EQ(run("size", json{{"path", m_folder + "/tree/a.bin"}}), 10);
    EXPECT_EQ(run("lstat", json{{"path", m_folder + "/link.bin"}})["isSymlink"], true);
    EXPECT_EQ(run("stat", json{{"path", m_folder + "/link.bin"}})["isSymlink"], false);
    EXPECT_EQ(run("stat", json{{"path", m_folder + "/link.bin"}})["size"], 10);
}

} // namespace tourvane

namespace tourvane {

// Nobody opens the other end of the pipe, so an ordinary open for reading would wait forever and
// the test would hang instead of failing.
TEST(FsService, ReadingAnythingButARegularFileIsRefusedAtOnce) {
    char pattern[] = "/tmp/tourvane-fs-fifo-XXXXXX";
    std::string root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 0);
    auto environment = ServiceEnvironment::for_identifier("com.tourvane.desktop.fifotest");
    auto folder = environment->folders.local_data();
    std::filesystem::create_directories(folder);
    FsService service(environment);
    CommandGate gate(compiled_capability_tables());
    auto fifo = folder + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Unlike the pipe, a folder opens for reading without waiting, so it needs the check of the
    // file type to be refused with the same message.
    std::filesystem::create_directories(folder + "/folder");
    for (auto const& path : {fifo, folder + "/folder"}) {
        for (auto const* command : {"read_file", "read_text_file", "read_text_file_lines"}) {
            auto access = *gate.resolve_command_access(std::string("plugin:fs|") + command, "main", "main",
                                                       OriginClass::local());
            auto call = make_test_call(command, json{{"path", path}}, access);
            ASSERT_TRUE(service.handle_command(call.call));
            EXPECT_EQ(call.wait_json(), "error: not a regular file: " + path) << command << " " << path;
        }
    }
    std::filesystem::remove_all(root);
}

} // namespace tourvane
