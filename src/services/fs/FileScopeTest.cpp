/*
 * Tests the scope check against real folders and symbolic links on disk, and the glob matcher on
 * plain strings. The fixture gives each test a temporary root with an outside folder, plus a link
 * named escape that leads from the local data folder to it. The data home is shared by the whole
 * process, so only the link and the temporary root are removed after a test.
 */
#include "services/fs/FileScope.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tourvane {

namespace fs = std::filesystem;

class FileScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/tourvane-scope-XXXXXX";
        m_root = mkdtemp(pattern);
        // GLib reads XDG_DATA_HOME once per process; every test of this binary shares it.
        static std::string const s_data_home = m_root + "-data";
        fs::create_directories(s_data_home + "/com.tourvane.desktop/attachments");
        // The last argument 0 keeps a value that is already set, which is why m_local is asked
        // from AppFolders and not built from s_data_home.
        setenv("XDG_DATA_HOME", s_data_home.c_str(), 0);
        m_local = AppFolders("com.tourvane.desktop").local_data();
        fs::create_directories(m_local + "/attachments");
        fs::create_directories(m_root + "/outside");
        std::ofstream(m_root + "/outside/secret.txt") << "x";
        // A link left by an interrupted run would make create_directory_symlink throw.
        fs::remove(m_local + "/escape");
        fs::create_directory_symlink(m_root + "/outside", m_local + "/escape");
    }
    void TearDown() override {
        // The link lies in the shared data home, outside m_root, so remove_all below would not
        // reach it.
        fs::remove(m_local + "/escape");
        fs::remove_all(m_root);
    }

    Scope local_data_scope() const {
        return {{{ScopeEntry::Kind::Path, "$APPLOCALDATA"}, {ScopeEntry::Kind::Path, "$APPLOCALDATA/**"}},
                {}};
    }

    std::string m_root;
    std::string m_local;
};

TEST_F(FileScopeTest, AllowsPathsBelowTheLocalDataFolder) {
    FileScope scope{AppFolders("com.tourvane.desktop")};
    // The last two paths do not exist, so they also cover the case where the missing rest is
    // appended to a resolved folder.
    for (auto path :
         {m_local, m_local + "/attachments", m_local + "/attachments/new.pdf", m_local + "/a/b/c/new.txt"})
        EXPECT_FALSE(scope.check(path, local_data_scope()).is_error()) << path;
}

TEST_F(FileScopeTest, RefusesHostilePaths) {
    FileScope scope{AppFolders("com.tourvane.desktop")};
    // Covers climbing out with "..", leaving through the link, ".." after a missing folder,
    // relative and empty paths, and a sibling folder that shares only the leading text.
    for (auto path : {m_local + "/../outside.txt", m_local + "/attachments/../../x",
                      m_local + "/escape/secret.txt", m_local + "/escape/new.txt",
                      m_local + "/missing/../../x", std::string("attachments/x"), std::string(""),
                      m_root + "/outside/secret.txt", std::string("/etc/passwd"), m_local + "-sibling/x"}) {
        auto checked = scope.check(path, local_data_scope());
        // ASSERT stops the test here, because error() below needs a result that holds an error.
        ASSERT_TRUE(checked.is_error()) << path;
        EXPECT_EQ(checked.error().message(), "forbidden path: " + path);
    }
}

TEST_F(FileScopeTest, DenyEntriesWinAndRunTimeGrantsAdd) {
    FileScope scope{AppFolders("com.tourvane.desktop")};
    Scope with_deny = local_data_scope();
    with_deny.deny.push_back({ScopeEntry::Kind::Path, "$APPLOCALDATA/attachments/**"});
    EXPECT_TRUE(scope.check(m_local + "/attachments/a.pdf", with_deny).is_error());

    auto picked = m_root + "/outside/report.pdf";
    // An empty scope allows nothing by itself, so from here on the grants alone decide.
    EXPECT_TRUE(scope.check(picked, {}).is_error());
    // report.pdf is never created: a save dialog can name a new file, and the grant has to work
    // before the file exists.
    scope.allow_path(picked, FileScope::Depth::File);
    EXPECT_FALSE(scope.check(picked, {}).is_error());
    EXPECT_TRUE(scope.check(m_root + "/outside/secret.txt", {}).is_error());
    scope.allow_path(m_root + "/outside", FileScope::Depth::Recursive);
    EXPECT_FALSE(scope.check(m_root + "/outside/secret.txt", {}).is_error());
    EXPECT_TRUE(scope.check(m_root + "/outside-other", {}).is_error());
}

TEST(PathGlob, Matching) {
    // "**" also matches zero components, so the folder itself is included.
    EXPECT_TRUE(path_glob_matches("/a/**", "/a"));
    EXPECT_TRUE(path_glob_matches("/a/**", "/a/b/c"));
    EXPECT_TRUE(path_glob_matches("/a/*", "/a/b"));
    EXPECT_FALSE(path_glob_matches("/a/*", "/a/b/c"));
    EXPECT_FALSE(path_glob_matches("/a/**", "/ab"));
}

} // namespace tourvane
