#include "services/fs/FsService.h"

#include "ipc/InvokeTesting.h"
#include "registry/CommandGate.h"

#include <filesystem>
#include <fstream>
#include <glib.h>
#include <gtest/gtest.h>

namespace tourvane {

using json = nlohmann::json;

TEST(FsService, WritesOnlyInsideTheScopeAndPickedFiles) {
    char pattern[] = "/tmp/tourvane-fs-XXXXXX";
    std::string root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 0);
    auto environment = ServiceEnvironment::for_identifier("com.tourvane.desktop.fstest");
    auto folders = environment->folders;
    std::filesystem::create_directories(folders.local_data());
    auto scope = environment->file_scope;
    FsService service(environment);
    CommandGate gate(compiled_capability_tables());
    auto access = *gate.resolve_command_access("plugin:fs|write_file", "main", "main", OriginClass::local());

    auto write = [&](std::string path, InvokeBody body, bool with_header = true) {
        auto call = make_test_call("write_file", std::move(body), access);
        if (with_header) {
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
    scope->allow_path(outside, FileScope::Depth::File); // what the save dialog does
    EXPECT_EQ(write(outside, Bytes{1}), nullptr);
    EXPECT_EQ(write(folders.local_data() + "/../escape.pdf", Bytes{1}),
              "error: forbidden path: " + folders.local_data() + "/../escape.pdf");
    EXPECT_EQ(write(outside, Bytes{1}, false), "error: missing file path");
    EXPECT_EQ(write(outside, json::object()), "error: unexpected invoke body");

    auto read = make_test_call("read_file", json{{"path", inside}}, access);
    service.handle_command(read.call);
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
    EXPECT_EQ(run("copy_file", {{"fromPath", inside}, {"toPath", "/tmp/escaped.pdf"}}),
              "error: forbidden path: /tmp/escaped.pdf");
    EXPECT_EQ(run("rename", {{"oldPath", copy}, {"newPath", copy + ".old"}}), nullptr);
    EXPECT_EQ(run("truncate", {{"path", copy + ".old"}, {"len", 0}}), nullptr);
    EXPECT_EQ(std::filesystem::file_size(copy + ".old"), 0u);
    EXPECT_EQ(run("truncate", {{"path", copy + ".old"}, {"len", -1}})
                  .get<std::string>()
                  .rfind("error: invalid args `len`", 0),
              0u);
    std::filesystem::remove_all(root);
}

} // namespace tourvane
