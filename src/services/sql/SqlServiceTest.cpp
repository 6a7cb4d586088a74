/*
 * Drives the service as its callers do: a test builds a call, hands it to handle_command, waits
 * for the answer and compares it with the expected JSON or with a text starting with "error: ".
 * The fixture starts each of its tests with a new service and a removed configuration folder, so a
 * test loads the databases it works on. Calls that have to overlap are sent without waiting and
 * their answers collected later. Some state outlives a test because it belongs to the process:
 * SQLite's heap limits, its temporary folder and the shared budget of answers, which the last test
 * exercises without a service.
 */
#include "services/sql/SqlService.h"

#include "ipc/InvokeTesting.h"
#include "services/sql/SqlMemory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace tourvane {

using json = nlohmann::json;

class SqlServiceTest : public ::testing::Test {
protected:
    // Points the application's folders at a temporary directory before the service is made. The
    // configuration folder is removed last but before any load, so no database file of an earlier
    // test is left when a test begins. The cache folder is not cleared here: a test that leaves
    // something there must remove it itself.
    void SetUp() override {
        char pattern[] = "/tmp/tourvane-sql-XXXXXX";
        // Static, so the first test to run makes the directory and the later ones share it.
        // mkdtemp writes the chosen name into its argument, which is why the pattern is an array
        // and not a pointer to a literal.
        static std::string const s_data_home = mkdtemp(pattern);
        // The last argument 0 keeps a value the environment already has, so a runner can choose
        // the folders itself.
        setenv("XDG_DATA_HOME", s_data_home.c_str(), 0);
        setenv("XDG_CACHE_HOME", (s_data_home + "/cache").c_str(), 0);
        m_service =
            std::make_unique<SqlService>(ServiceEnvironment::for_identifier("com.tourvane.desktop.sqltest"));
        std::filesystem::remove_all(AppFolders("com.tourvane.desktop.sqltest").config());
    }

    // Sends a command and gives its answer as unparsed text. Tests use it where the order of
    // columns or the exact spelling of a value matters: a parsed json object sorts its keys, so
    // that order is lost in call().
    std::string call_text(std::string command, json arguments) {
        auto test = make_test_call(std::move(command), std::move(arguments));
        EXPECT_TRUE(m_service->handle_command(test.call));
        return test.wait_text();
    }

    // Sends a command and waits for its parsed answer. A failure arrives as a JSON string, so a
    // test can compare the answer with a plain text either way. handle_command must know the
    // command and returns true even when the answer is an error. It blocks the test's thread, so a
    // call that depends on a later step of the same test has to be sent with make_test_call
    // instead.
    json call(std::string command, json arguments) {
        auto test = make_test_call(std::move(command), std::move(arguments));
        EXPECT_TRUE(m_service->handle_command(test.call));
        return test.wait_json();
    }

    std::unique_ptr<SqlService> m_service;
};

TEST_F(SqlServiceTest, TextThatIsNotUtf8ArrivesWithReplacementCharacters) {
    EXPECT_EQ(call("load", {{"db", "sqlite:tourvane.db"}}), "sqlite:tourvane.db");
    // The bad bytes are made inside SQLite because the query travels as JSON text, which has to be
    // UTF-8 itself. 0xff occurs nowhere in valid UTF-8: alone it becomes one U+FFFD, and between
    // 0x61 and 0x62 it is replaced while "a" and "b" stay.
    auto rows =
        call("select", {{"db", "sqlite:tourvane.db"},
                        {"query", "SELECT CAST(x'ff' AS TEXT) AS bad, CAST(x'61ff62' AS TEXT) AS mixed"},
                        {"values", json::array()}});
    EXPECT_EQ(rows, json::parse(R"([{"bad": "\ufffd", "mixed": "a\ufffdb"}])")) << rows;
    // The service goes on answering.
    EXPECT_EQ(call("select",
                   {{"db", "sqlite:tourvane.db"}, {"query", "SELECT 1 AS one"}, {"values", json::array()}}),
              json::parse(R"([{"one": 1}])"));
}

TEST_F(SqlServiceTest, LoadCreatesTheFileInTheConfigurationFolder) {
    // SetUp has removed the whole folder, so load has to bring back the folder as well as the
    // file, and the file must exist before any statement has run.
    EXPECT_EQ(call("load", {{"db", "sqlite:tourvane.db"}}), "sqlite:tourvane.db");
    EXPECT_TRUE(
        std::filesystem::exists(AppFolders("com.tourvane.desktop.sqltest").config() + "/tourvane.db"));
}

TEST_F(SqlServiceTest, RefusesNamesOutsideTheConfigurationFolder) {
    // One name for each way out: no scheme, another scheme, no file name, a parent folder, an
    // absolute path, a subfolder, the parent folder itself, and a URI that SQLite could read as a
    // request for a database in memory.
    for (auto name : {"tourvane.db", "postgres:x", "sqlite:", "sqlite:../x.db", "sqlite:/tmp/x.db",
                      "sqlite:a/b.db", "sqlite:..", "sqlite:file:x.db?mode=memory"}) {
        auto answer = call("load", {{"db", name}});
        ASSERT_TRUE(answer.is_string()) << name;
        // rfind with position 0 can match only at the start of the text, so the result 0 means
        // "starts with". The tests below use the same form for messages whose tail is not fixed.
        EXPECT_EQ(answer.get<std::string>().rfind(std::string("error: invalid connection url: ") + name, 0),
                  0u)
            << answer;
    }
}

TEST_F(SqlServiceTest, MapsBoundAndStoredValues) {
    call("load", {{"db", "sqlite:values.db"}});
    auto created = call(
        "execute",
        {{"db", "sqlite:values.db"},
         {"query",
          "CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, t TEXT, b BLOB, flag BOOLEAN, any)"},
         {"values", json::array()}});
    // A new connection has inserted nothing yet, so creating a table gives 0 rows affected and 0
    // as the last row id.
    EXPECT_EQ(created, json::array({0, 0}));
    // The blob is written as a literal in the query, while the array [1, 2] is bound as a
    // parameter. They come back differently: the stored blob as the array [1,2], the bound array
    // as the string "[1,2]".
    auto inserted =
        call("execute", {{"db", "sqlite:values.db"},
                         {"query", "INSERT INTO t (i, r, t, b, flag, any) VALUES (?, ?, ?, x'0102', ?, ?)"},
                         {"values", json::array({3, 2.5, "a", true, json::array({1, 2})})}});
    EXPECT_EQ(inserted, json::array({1, 1}));
    // A number is bound as REAL: an INTEGER column stores 3.0 as 3, a BOOLEAN (numeric) column
    // keeps the JSON text "true", a column without type keeps the array's JSON text.
    auto rows = call_text("select", {{"db", "sqlite:values.db"},
                                     {"query", "SELECT i, r, t, b, flag, any, NULL AS n FROM t"},
                                     {"values", json::array()}});
    EXPECT_EQ(rows, R"([{"i":3,"r":2.5,"t":"a","b":[1,2],"flag":"true","any":"[1,2]","n":null}])");
    // A bare parameter has no column whose type could convert it, so typeof shows the binding
    // itself: the JSON number 1 is REAL, and the string "1" stays text.
    auto real_bound = call("select", {{"db", "sqlite:values.db"},
                                      {"query", "SELECT typeof(?) AS kind, ? AS value"},
                                      {"values", json::array({1, "1"})}});
    EXPECT_EQ(real_bound.dump(), R"([{"kind":"real","value":"1"}])");
    // A count is an INTEGER in SQLite and has to arrive as 1, not as 1.0.
    auto counted = call("select", {{"db", "sqlite:values.db"},
                                   {"query", "SELECT COUNT(*) as count FROM t"},
                                   {"values", json::array()}});
    EXPECT_EQ(counted.dump(), R"([{"count":1}])");
}

TEST_F(SqlServiceTest, ReportsErrorsAsText) {
    call("load", {{"db", "sqlite:errors.db"}});
    // Each case gives the start of the expected answer. For errors of SQLite with a long or
    // changing text, the start ends after the service's own words. Several cases leave out
    // `values`, which is optional. The query with two CREATE statements shows that one execute
    // runs its statements in turn: the second finds the table the first has made.
    struct Case {
        char const* command;
        json arguments;
        char const* expected_prefix;
    } cases[] = {
        {"execute",
         {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}},
         "error: database sqlite:other.db not loaded"},
        {"execute",
         {{"db", "sqlite:errors.db"}, {"query", "SELEC 1"}},
         "error: error returned from database: (code: 1) near \"SELEC\": syntax error"},
        {"execute",
         {{"db", "sqlite:errors.db"}, {"query", "CREATE TABLE x (a); CREATE TABLE x (a)"}},
         "error: error returned from database: (code: 1) table x already exists"},
        {"execute", {{"db", "sqlite:errors.db"}}, "error: invalid args `query` for command `execute`"},
        {"execute", {{"db", 5}, {"query", "SELECT 1"}}, "error: invalid args `db` for command `execute`"},
        {"select",
         {{"db", "sqlite:errors.db"}, {"query", "SELECT 1"}, {"values", "x"}},
         "error: invalid args `values` for command `select`"},
        {"execute",
         {{"db", "sqlite:errors.db"}, {"query", "ATTACH DATABASE '/tmp/evil.db' AS evil"}},
         "error: error returned from database:"},
        {"execute",
         {{"db", "sqlite:errors.db"}, {"query", "VACUUM INTO '/tmp/tourvane-copy.db'"}},
         "error: error returned from database:"},
        {"close", {{"db", "sqlite:never.db"}}, "error: database sqlite:never.db not loaded"},
    };
    for (auto const& c : cases) {
        auto answer = call(c.command, c.arguments);
        ASSERT_TRUE(answer.is_string()) << answer;
        EXPECT_EQ(answer.get<std::string>().rfind(c.expected_prefix, 0), 0u) << answer.get<std::string>();
    }
    // An error alone would not prove that VACUUM INTO stopped before writing, so the target is
    // checked as well.
    EXPECT_FALSE(std::filesystem::exists("/tmp/tourvane-copy.db"));
    // Bytes serve as arguments for execute_batch but not for select: here the answer is the
    // ordinary error for the first argument missing.
    auto body_is_bytes = make_test_call("select", Bytes{1, 2});
    m_service->handle_command(body_is_bytes.call);
    EXPECT_EQ(body_is_bytes.wait_json().get<std::string>().rfind("error: invalid args `db`", 0), 0u);
    // For a command that is not the service's own, handle_command returns false. The test does not
    // wait for an answer here, and call() would report a failure for such a command.
    auto unknown = make_test_call("drop_everything", json::object());
    EXPECT_FALSE(m_service->handle_command(unknown.call));
}

TEST_F(SqlServiceTest, CloseEndsTheConnectionsUntilTheNextLoad) {
    call("load", {{"db", "sqlite:closing.db"}});
    call("execute", {{"db", "sqlite:closing.db"}, {"query", "CREATE TABLE t (a)"}});
    // Without a name, close applies to all loaded databases.
    EXPECT_EQ(call("close", json::object()), true);
    // A closed database is still known by its name, so the error differs from the "not loaded" one
    // of a name that was never loaded. The next load opens the same file again, and a count of 0
    // instead of an error shows that the table was kept.
    EXPECT_EQ(call("select", {{"db", "sqlite:closing.db"}, {"query", "SELECT * FROM t"}}),
              "error: attempted to acquire a connection on a closed pool");
    call("load", {{"db", "sqlite:closing.db"}});
    EXPECT_EQ(call("select", {{"db", "sqlite:closing.db"}, {"query", "SELECT COUNT(*) AS n FROM t"}}).dump(),
              R"([{"n":0}])");
}

TEST_F(SqlServiceTest, AStatementWaitsForAnotherConnectionsWriteFromTheFirstStatementOn) {
    // Another connection to the file (a reloaded page's old one finishing its write) holds the write lock
    // before the page has set any time-out of its own.
    call("load", {{"db", "sqlite:shared.db"}});
    call("execute", {{"db", "sqlite:shared.db"}, {"query", "CREATE TABLE t (a)"}});
    // A plain SQLite connection outside the service. BEGIN IMMEDIATE takes the write lock at once,
    // not at the first write, and its row gets rowid 1.
    sqlite3* other = nullptr;
    ASSERT_EQ(
        sqlite3_open((AppFolders("com.tourvane.desktop.sqltest").config() + "/shared.db").c_str(), &other),
        SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t VALUES ('other')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    call("load", {{"db", "sqlite:shared.db"}});
    // Sent without waiting, because the lock is released further down by this same thread: call()
    // would block here before the COMMIT could run.
    auto waiting = make_test_call(
        "execute",
        json{{"db", "sqlite:shared.db"}, {"query", "INSERT INTO t VALUES (?)"}, {"values", {"page"}}});
    m_service->handle_command(waiting.call);
    // Still no answer after 100 ms means that the statement waits for the lock. Without a busy
    // time-out SQLite would report the database as locked straight away.
    EXPECT_EQ(waiting.future.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "answered while the other connection held the lock";
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // One row was written, with row id 2, since the other connection's row was committed first.
    EXPECT_EQ(waiting.wait_json(), json::array({1, 2}));
    EXPECT_EQ(
        call("select", {{"db", "sqlite:shared.db"}, {"query", "SELECT a FROM t ORDER BY rowid"}}).dump(),
        R"([{"a":"other"},{"a":"page"}])");
}

TEST_F(SqlServiceTest, WalAndManyStatementsInOrder) {
    call("load", {{"db", "sqlite:wal.db"}});
    call("execute", {{"db", "sqlite:wal.db"}, {"query", "PRAGMA journal_mode=WAL"}});
    call("execute", {{"db", "sqlite:wal.db"},
                     {"query", "CREATE TABLE q (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"}});
    // All 200 calls are sent before the first answer is read, so they pile up on the database's
    // thread. AUTOINCREMENT numbers rows in the order they are written: call i must get the id i +
    // 1, and a swapped pair would show as two wrong ids.
    std::vector<TestCall> calls;
    for (int i = 0; i < 200; ++i) {
        calls.push_back(make_test_call("execute", json{{"db", "sqlite:wal.db"},
                                                       {"query", "INSERT INTO q (v) VALUES (?)"},
                                                       {"values", json::array({std::to_string(i)})}}));
        m_service->handle_command(calls.back().call);
    }
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(calls[i].wait_json(), json::array({1, i + 1}));
    EXPECT_EQ(call("select", {{"db", "sqlite:wal.db"}, {"query", "PRAGMA journal_mode"}}).dump(),
              R"([{"journal_mode":"wal"}])");
}

TEST_F(SqlServiceTest, BatchWritesEveryRowInOneTransaction) {
    call("load", {{"db", "sqlite:batch.db"}});
    call("execute",
         {{"db", "sqlite:batch.db"},
          {"query", "CREATE TABLE q (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT UNIQUE, n INTEGER)"}});
    json rows = json::array();
    // Row i holds the text "v" + i and the number i, so the ids run from 1 to 1500 and n from 0 to
    // 1499.
    for (int i = 0; i < 1500; ++i)
        rows.push_back(json::array({"v" + std::to_string(i), i}));
    // The second statement runs after the first in the same transaction and so finds its rows. It
    // ends with a semicolon, which still counts as a single statement. Its row "v7" changes one
    // record, "none" changes nothing and is answered with 0 rows affected, not with an error.
    auto answer =
        call("execute_batch",
             {{"db", "sqlite:batch.db"},
              {"statements",
               json::array({{{"query", "INSERT INTO q (v, n) VALUES (?, ?)"}, {"rows", rows}},
                            {{"query", "UPDATE q SET n = n * 2 WHERE v = ?;"},
                             {"rows", json::array({json::array({"v7"}), json::array({"none"})})}}})}});
    ASSERT_TRUE(answer.is_array()) << answer;
    ASSERT_EQ(answer.size(), 2u);
    ASSERT_EQ(answer[0].size(), 1500u);
    EXPECT_EQ(answer[0][0], json::array({1, 1}));
    EXPECT_EQ(answer[0][1499], json::array({1, 1500}));
    EXPECT_EQ(answer[1][0][0], 1);
    EXPECT_EQ(answer[1][1][0], 0);
    // The numbers from 0 to 1499 add up to 1499 * 1500 / 2 = 1124250. Doubling the 7 of "v7" adds
    // another 7, which gives 1124257.
    EXPECT_EQ(
        call_text("select", {{"db", "sqlite:batch.db"},
                             {"query", "SELECT COUNT(*) AS n, SUM(n) AS total, MAX(id) AS last FROM q"}}),
        R"([{"n":1500,"total":1124257,"last":1500}])");
}

TEST_F(SqlServiceTest, BatchArgumentsMayComeAsTheBytesOfTheirJsonText) {
    call("load", {{"db", "sqlite:batch-bytes.db"}});
    call("execute", {{"db", "sqlite:batch-bytes.db"}, {"query", "CREATE TABLE t (a TEXT)"}});
    // The text holds a character of two bytes in UTF-8, so the test also shows that the bytes are
    // taken as UTF-8 on their way into the table.
    auto text = json{{"db", "sqlite:batch-bytes.db"},
                     {"statements", json::array({{{"query", "INSERT INTO t VALUES (?)"},
                                                  {"rows", json::array({json::array({"é"})})}}})}}
                    .dump();
    auto as_bytes = make_test_call("execute_batch", Bytes(text.begin(), text.end()));
    ASSERT_TRUE(m_service->handle_command(as_bytes.call));
    // Three levels: the statement, its row, and that row's pair of rows affected and last row id.
    EXPECT_EQ(as_bytes.wait_json(), json::parse("[[[1, 1]]]"));
    EXPECT_EQ(call_text("select", {{"db", "sqlite:batch-bytes.db"}, {"query", "SELECT a FROM t"}}),
              R"([{"a":"é"}])");
    // Bytes that are not JSON leave no arguments to read, so the answer names the first one, `db`,
    // as for a missing argument.
    auto not_json = make_test_call("execute_batch", Bytes{'{', 'x'});
    ASSERT_TRUE(m_service->handle_command(not_json.call));
    EXPECT_EQ(not_json.wait_json().get<std::string>().rfind(
                  "error: invalid args `db` for command `execute_batch`", 0),
              0u);
}

TEST_F(SqlServiceTest, BatchBytesWithTheDatabaseInTheirHeaderAreReadOnTheDatabasesThread) {
    call("load", {{"db", "sqlite:batch-header.db"}});
    call("execute", {{"db", "sqlite:batch-header.db"}, {"query", "CREATE TABLE t (a TEXT)"}});
    // Builds the body as a page would send it. The database is named inside the text too, apart
    // from the header, so that a case can let the two disagree.
    auto text_for = [](std::string const& db, json statements) {
        auto text = json{{"db", db}, {"statements", std::move(statements)}}.dump();
        return Bytes(text.begin(), text.end());
    };
    auto insert = [](json rows) {
        return json::array({{{"query", "INSERT INTO t VALUES (?)"}, {"rows", rows}}});
    };
    // An empty expected_prefix marks a case that must succeed. The cases run in order on one
    // table, and the select at the end relies on that order. The first header is percent-encoded,
    // the others hold the plain name, and both forms must lead to the same database.
    struct Case {
        char const* header;
        Bytes body;
        char const* expected_prefix;
    } cases[] = {
        {"sqlite%3Abatch-header.db", text_for("sqlite:batch-header.db", insert({{"é"}, {"b"}})), ""},
        // Escapes and numbers are bound as the JSON route binds them.
        {"sqlite:batch-header.db",
         text_for("sqlite:batch-header.db", insert({{"q\"\\\n\u00e9"}, {2.5}, {nullptr}})), ""},
        {"sqlite:batch-header.db", text_for("sqlite:batch-header.db", insert({{"c"}})), ""},
        {"sqlite:batch-header.db", text_for("sqlite:other.db", insert({{"x"}})),
         "error: the sql-database header names sqlite:batch-header.db, the arguments sqlite:other.db"},
        {"sqlite:batch-header.db", Bytes{'{', 'x'}, "error: invalid args `db` for command `execute_batch`"},
        {"sqlite:batch-header.db", text_for("sqlite:batch-header.db", json::array({{{"query", "INSERT"}}})),
         "error: invalid args `statements[0].rows`"},
        {"sqlite:never.db", text_for("sqlite:never.db", insert({{"x"}})),
         "error: database sqlite:never.db not loaded"},
    };
    for (auto const& c : cases) {
        auto test = make_test_call("execute_batch", c.body);
        test.call.headers[SqlService::batch_database_header] = c.header;
        ASSERT_TRUE(m_service->handle_command(test.call));
        auto answer = test.wait_json();
        // Has to be tested before the comparison below: any text starts with an empty prefix, so a
        // case meant to succeed would otherwise be held to the string check for errors.
        if (*c.expected_prefix == 0) {
            EXPECT_TRUE(answer.is_array()) << answer;
            continue;
        }
        ASSERT_TRUE(answer.is_string()) << answer;
        EXPECT_EQ(answer.get<std::string>().rfind(c.expected_prefix, 0), 0u) << answer.get<std::string>();
    }
    // Six rows from the three successful cases, in the order sent. The "x" rows are missing
    // because their batches were refused. The number 2.5 comes back as "2.5" since the column is
    // TEXT, and null stays null.
    EXPECT_EQ(
        call_text("select", {{"db", "sqlite:batch-header.db"}, {"query", "SELECT a FROM t ORDER BY rowid"}}),
        R"([{"a":"é"},{"a":"b"},{"a":"q\"\\\né"},{"a":"2.5"},{"a":null},{"a":"c"}])");
}

TEST_F(SqlServiceTest, BatchKeepsTheOtherRowsWhenOneBreaksAConstraint) {
    call("load", {{"db", "sqlite:batch-rows.db"}});
    call("execute", {{"db", "sqlite:batch-rows.db"},
                     {"query", "CREATE TABLE t (id TEXT PRIMARY KEY, v TEXT NOT NULL)"}});
    // The middle row puts null into a NOT NULL column. A broken constraint fails that row alone:
    // its place in the answer holds the error text, the rows before and after keep their own
    // places and results, and the transaction still commits them.
    auto answer =
        call("execute_batch",
             {{"db", "sqlite:batch-rows.db"},
              {"statements",
               json::array({{{"query", "INSERT INTO t (id, v) VALUES (?, ?)"},
                             {"rows", json::array({json::array({"a", "1"}), json::array({"b", nullptr}),
                                                   json::array({"c", "3"})})}}})}});
    ASSERT_TRUE(answer.is_array()) << answer;
    EXPECT_EQ(answer[0][0][0], 1);
    ASSERT_TRUE(answer[0][1].is_string()) << answer;
    EXPECT_NE(answer[0][1].get<std::string>().find("NOT NULL constraint failed"), std::string::npos);
    EXPECT_EQ(answer[0][2][0], 1);
    EXPECT_EQ(
        call("select", {{"db", "sqlite:batch-rows.db"}, {"query", "SELECT id FROM t ORDER BY id"}}).dump(),
        R"([{"id":"a"},{"id":"c"}])");
}

TEST_F(SqlServiceTest, BatchThatCannotRunWritesNothing) {
    call("load", {{"db", "sqlite:batch-none.db"}});
    call("execute", {{"db", "sqlite:batch-none.db"}, {"query", "CREATE TABLE t (a)"}});
    json one_row = json::array({json::array({1})});
    // Here the whole batch fails, unlike a row that breaks a constraint. In the first case the
    // leading statement is valid, and its row must still be absent afterwards because the next one
    // names a missing table. The others are refused for their form: two statements in one query, a
    // row that is no array, no query, and a statement that is no object. The index in the messages
    // counts from 0.
    struct Case {
        json statements;
        char const* expected_prefix;
    } cases[] = {
        {json::array({{{"query", "INSERT INTO t VALUES (?)"}, {"rows", one_row}},
                      {{"query", "INSERT INTO missing VALUES (?)"}, {"rows", one_row}}}),
         "error: error returned from database: (code: 1) no such table: missing"},
        {json::array({{{"query", "INSERT INTO t VALUES (?); DELETE FROM t"}, {"rows", one_row}}}),
         "error: a batch statement must be a single statement"},
        {json::array({{{"query", "INSERT INTO t VALUES (?)"}, {"rows", json::array({1})}}}),
         "error: invalid args `statements[0].rows` for command `execute_batch`"},
        {json::array({{{"rows", one_row}}}), "error: invalid args `statements[0].query`"},
        {json::array({"INSERT INTO t VALUES (1)"}), "error: invalid args `statements[0]`"},
    };
    for (auto const& c : cases) {
        auto answer = call("execute_batch", {{"db", "sqlite:batch-none.db"}, {"statements", c.statements}});
        ASSERT_TRUE(answer.is_string()) << answer;
        EXPECT_EQ(answer.get<std::string>().rfind(c.expected_prefix, 0), 0u) << answer.get<std::string>();
    }
    EXPECT_EQ(
        call("select", {{"db", "sqlite:batch-none.db"}, {"query", "SELECT COUNT(*) AS n FROM t"}}).dump(),
        R"([{"n":0}])");
    // No transaction was left open: a plain write still commits.
    call("execute", {{"db", "sqlite:batch-none.db"}, {"query", "INSERT INTO t VALUES (2)"}});
    // An empty list of statements does not hide that the database is not loaded.
    EXPECT_EQ(call("execute_batch", {{"db", "sqlite:never.db"}, {"statements", json::array()}}),
              "error: database sqlite:never.db not loaded");
}

} // namespace tourvane

namespace tourvane {

TEST_F(SqlServiceTest, ByteBodiesNestedTooDeeplyAreRefusedLoadedOrNot) {
    call("load", {{"db", "sqlite:nested.db"}});
    // Opens `depth` arrays after the prefix and closes none. The text is therefore unfinished JSON
    // as well, and the expected message shows that the depth is noticed before the missing end.
    auto nested = [](std::string prefix, std::size_t depth) {
        prefix += std::string(depth, '[');
        return Bytes(prefix.begin(), prefix.end());
    };
    // A null header sends the bytes without naming a database, so both ways of reading them are
    // covered. The case naming a database that is not loaded must give the same message: the depth
    // is reported before the database is looked up. Its 513 arrays are close to ordinary sizes,
    // while 500000 could exhaust the stack of a reader that recurses.
    struct Case {
        char const* header;
        Bytes body;
    } cases[] = {
        {nullptr, nested("", 500000)},
        {nullptr, nested(R"({"db": "sqlite:nested.db", "statements": )", 500000)},
        {nullptr, nested(R"({"db": "sqlite:never.db", "statements": )", 513)},
        {"sqlite:nested.db", nested(R"({"db": "sqlite:nested.db", "statements": )", 500000)},
    };
    for (auto const& c : cases) {
        auto test = make_test_call("execute_batch", c.body);
        if (c.header)
            test.call.headers[SqlService::batch_database_header] = c.header;
        ASSERT_TRUE(m_service->handle_command(test.call));
        EXPECT_EQ(test.wait_json(), "error: the request body is nested too deeply") << c.body.size();
    }
}

TEST_F(SqlServiceTest, AQueryHoldingANulIsRefusedAndTheDatabaseAnswersOn) {
    call("load", {{"db", "sqlite:nul.db"}});
    call("execute", {{"db", "sqlite:nul.db"}, {"query", "CREATE TABLE t (a)"}, {"values", json::array()}});
    struct Case {
        char const* command;
        std::string query;
        char const* expected;
    } cases[] = {
        {"select", std::string("SELECT 1;\0", 10), "error: the query holds a NUL character at position 9"},
        {"select", std::string("SELECT 1;\0SELECT 2", 18),
         "error: the query holds a NUL character at position 9"},
        {"execute", std::string("INSERT INTO t VALUES (1);\0", 26),
         "error: the query holds a NUL character at position 25"},
        {"execute", std::string("\0", 1), "error: the query holds a NUL character at position 0"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(call(c.command, {{"db", "sqlite:nul.db"}, {"query", c.query}, {"values", json::array()}}),
                  c.expected)
            << c.query;
    // Nothing of a refused query ran, and the connection's thread answers the next one.
    EXPECT_EQ(call("select", {{"db", "sqlite:nul.db"}, {"query", "SELECT COUNT(*) AS n FROM t"}}),
              json::parse(R"([{"n": 0}])"));
}

TEST_F(SqlServiceTest, WorkBeyondItsTimeLimitIsInterruptedAndTheNextRuns) {
    // The first value limits a piece of work, the second is the grace given to running work on
    // close. It has to be set before load, since a connection takes the limits in force when it is
    // opened.
    m_service->set_time_limits({std::chrono::milliseconds(300), std::chrono::seconds(3)});
    call("load", {{"db", "sqlite:limit.db"}});
    // The recursion has no LIMIT and the count needs its last row, so the statement can end only
    // by being interrupted.
    auto endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c";
    for (auto command : {"select", "execute"})
        EXPECT_EQ(call(command, {{"db", "sqlite:limit.db"}, {"query", endless}}),
                  "error: error returned from database: (code: 9) interrupted")
            << command;
    // The batch holds one row without values, enough to run the statement once. An interrupt fails
    // the batch as a whole: the answer is one error text, not a list with the error in the row's
    // place.
    auto batch =
        call("execute_batch",
             {{"db", "sqlite:limit.db"},
              {"statements", json::array({{{"query", std::string("SELECT COUNT(*) FROM (") + endless + ")"},
                                           {"rows", json::array({json::array()})}}})}});
    EXPECT_EQ(batch, "error: error returned from database: (code: 9) interrupted");
    EXPECT_EQ(call("select", {{"db", "sqlite:limit.db"}, {"query", "SELECT 2 AS two"}}),
              json::parse(R"([{"two": 2}])"));
}

TEST_F(SqlServiceTest, ClosingInterruptsWhatStillRunsAfterItsGraceAndAnswersEveryCall) {
    // A time limit far beyond the test: only the close can end the statement.
    m_service->set_time_limits({std::chrono::hours(1), std::chrono::milliseconds(200)});
    call("load", {{"db", "sqlite:closing.db"}});
    auto endless = make_test_call(
        "select",
        json{{"db", "sqlite:closing.db"},
             {"query",
              "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c"}});
    ASSERT_TRUE(m_service->handle_command(endless.call));
    // Waits behind the endless statement on the same database thread, so it has not run when the
    // close begins.
    auto queued = make_test_call("select", json{{"db", "sqlite:closing.db"}, {"query", "SELECT 1 AS one"}});
    ASSERT_TRUE(m_service->handle_command(queued.call));
    // As the exit hook does: returns once the connection is closed.
    m_service->close_all();
    EXPECT_EQ(endless.wait_json(), "error: error returned from database: (code: 9) interrupted");
    // Two outcomes are right, depending on whether the queued statement gets to run before the
    // interrupt reaches it. What matters is that its caller is answered at all.
    auto after = queued.wait_json();
    EXPECT_TRUE(after == json::parse(R"([{"one": 1}])") ||
                after == "error: error returned from database: (code: 9) interrupted")
        << after;
    EXPECT_EQ(call("select", {{"db", "sqlite:closing.db"}, {"query", "SELECT 1"}}),
              "error: attempted to acquire a connection on a closed pool");
}

TEST_F(SqlServiceTest, StatementsCannotReachFilesOutsideTheDatabase) {
    call("load", {{"db", "sqlite:confined.db"}});
    char pattern[] = "/tmp/tourvane-elsewhere-XXXXXX";
    std::string elsewhere = mkdtemp(pattern);
    for (auto const& query : {
             "PRAGMA temp_store_directory = '" + elsewhere + "'",
             "PRAGMA main.temp_store_directory = '" + elsewhere + "'",
             "PRAGMA data_store_directory = '" + elsewhere + "'",
             "ATTACH DATABASE '" + elsewhere + "/x.db' AS x",
             "VACUUM INTO '" + elsewhere + "/copy.db'",
             std::string("SELECT load_extension('") + elsewhere + "/x.so')",
         }) {
        auto answer = call("execute", {{"db", "sqlite:confined.db"}, {"query", query}});
        ASSERT_TRUE(answer.is_string()) << query;
        EXPECT_EQ(answer.get<std::string>().rfind("error: error returned from database:", 0), 0u) << answer;
    }
    // Temporary files (a sort too large for memory with temp_store=FILE) go to the service's own folder.
    EXPECT_EQ(std::string(sqlite3_temp_directory ? sqlite3_temp_directory : ""), m_service->temp_folder());
    call("execute", {{"db", "sqlite:confined.db"}, {"query", "PRAGMA temp_store = FILE"}});
    EXPECT_TRUE(call("select", {{"db", "sqlite:confined.db"},
                                {"query", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                          "LIMIT 20000) SELECT x FROM c ORDER BY random() LIMIT 1"}})
                    .is_array());
    // Covers the statements refused above and the sort: neither may have left a file in the other
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    std::filesystem::remove_all(elsewhere);
}

namespace {

// Joins copies of a statement into one query text, which makes a single call with many short
// statements. With times at 0 the text is empty.
std::string repeated(std::string const& statement, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += statement;
    return text;
}

// Tells an error of SQLite from a result or an error of the service's own. The type is tested
// first because get<std::string> throws on an answer that is an array.
bool is_database_error(json const& answer) {
    return answer.is_string() &&
           answer.get<std::string>().rfind("error: error returned from database:", 0) == 0;
}

} // namespace

// A tokenizer given by its address, process-wide limits and the process's log are out of reach, in every
// form a statement can take: called directly, from a view, from a trigger, qualified by a schema.
TEST_F(SqlServiceTest, FunctionsAndPragmasThatReachBeyondTheDatabaseAreRefused) {
    call("load", {{"db", "sqlite:reach.db"}});
    // Stays untouched by the loop and is asked at the end, to show that the refused statements did
    // not disturb a second database.
    call("load", {{"db", "sqlite:other.db"}});
    // Refused functions in a view or a trigger are refused when the view is read or the trigger fires.
    call("execute",
         {{"db", "sqlite:reach.db"},
          {"query", "CREATE TABLE t (a); CREATE VIEW leak AS SELECT fts3_tokenizer('simple') AS address; "
                    "CREATE TRIGGER plant AFTER INSERT ON t BEGIN "
                    "SELECT fts3_tokenizer('e', x'4141414141414141'); END"}});
    // Both commands run each text, since a refusal in one of them would not prove it for the
    // other. Reading hard_heap_limit is refused as well as setting it, also through its
    // table-valued form. "SELECT * FROM leak" and the INSERT look harmless and fail through the
    // view and the trigger made above.
    for (std::string query : {
             "SELECT hex(fts3_tokenizer('simple'))",
             "SELECT fts3_tokenizer('evil', x'4141414141414141')",
             "SELECT FTS3_TOKENIZER('porter')",
             "SELECT * FROM leak",
             "INSERT INTO t VALUES (1)",
             "PRAGMA hard_heap_limit = 65536",
             "PRAGMA main.hard_heap_limit = 65536",
             "PRAGMA soft_heap_limit = 65536",
             "PRAGMA threads = 8",
             "PRAGMA hard_heap_limit",
             "SELECT * FROM pragma_hard_heap_limit",
             "SELECT sqlite_log(1, 'from a page')",
             "SELECT load_extension('x')",
         }) {
        for (auto command : {"execute", "select"})
            EXPECT_TRUE(is_database_error(call(command, {{"db", "sqlite:reach.db"}, {"query", query}})))
                << command << ": " << query;
    }
    // With the function refused, a tokenizer name is only ever one of SQLite's own.
    EXPECT_TRUE(
        is_database_error(call("execute", {{"db", "sqlite:reach.db"},
                                           {"query", "CREATE VIRTUAL TABLE v USING fts3(tokenize=evil)"}})));
    EXPECT_TRUE(call("execute", {{"db", "sqlite:reach.db"},
                                 {"query", "CREATE VIRTUAL TABLE w USING fts3(tokenize=simple)"}})
                    .is_array());
    // The program's own bound of SQLite's memory, as it set it.
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), sqlite3_int64(max_sqlite_heap_bytes));
    EXPECT_EQ(sqlite3_soft_heap_limit64(-1), sqlite3_int64(max_sqlite_heap_bytes));
    EXPECT_EQ(call("select", {{"db", "sqlite:other.db"}, {"query", "SELECT 1 AS one"}}),
              json::parse(R"([{"one": 1}])"));
}

// By kind: every pragma the installed SQLite knows, set to a few values on a database of its own, leaves
// the process's limits and the other databases as they were.
TEST_F(SqlServiceTest, NoPragmaOfTheInstalledSqliteChangesOtherDatabases) {
    call("load", {{"db", "sqlite:pragmas.db"}});
    call("load", {{"db", "sqlite:kept.db"}});
    call("execute",
         {{"db", "sqlite:kept.db"}, {"query", "CREATE TABLE IF NOT EXISTS k (a); INSERT INTO k VALUES (1)"}});
    auto pragmas =
        call("select", {{"db", "sqlite:pragmas.db"}, {"query", "SELECT name FROM pragma_pragma_list"}});
    // Guards the loop: with an empty or very short list it would try almost nothing and the test
    // would still pass.
    ASSERT_GT(pragmas.size(), 50u) << pragmas;
    for (auto const& row : pragmas) {
        auto name = row["name"].get<std::string>();
        for (auto const* value : {"", " = 65536", " = 1", " = 0", " = -1", " = 'x'"})
            call("execute", {{"db", "sqlite:pragmas.db"}, {"query", "PRAGMA " + name + value}});
    }
    // The program's own bound of SQLite's memory, as it set it.
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), sqlite3_int64(max_sqlite_heap_bytes));
    EXPECT_EQ(sqlite3_soft_heap_limit64(-1), sqlite3_int64(max_sqlite_heap_bytes));
    EXPECT_EQ(std::string(sqlite3_temp_directory ? sqlite3_temp_directory : ""), m_service->temp_folder());
    EXPECT_EQ(call("select", {{"db", "sqlite:kept.db"}, {"query", "SELECT COUNT(*) AS n FROM k"}}),
              json::parse(R"([{"n": 1}])"));
    // Writing a value of 1000000 bytes needs far more memory than 65536, so it would fail if one
    // of the values above had become the limit of the process.
    EXPECT_TRUE(
        call("execute", {{"db", "sqlite:kept.db"}, {"query", "INSERT INTO k VALUES (zeroblob(1000000))"}})
            .is_array());
}

TEST_F(SqlServiceTest, AnswersAreBoundedInRowsAndBytesAndEveryValueFitsOne) {
    call("load", {{"db", "sqlite:large.db"}});
    auto select = [&](std::string query) {
        return call("select", {{"db", "sqlite:large.db"}, {"query", query}});
    };
    // One value can be no larger than an answer holds, whatever function makes it.
    for (auto const* query :
         {"SELECT zeroblob(100000000)", "SELECT randomblob(100000000)", "SELECT length(zeroblob(100000000))",
          "SELECT replace(hex(zeroblob(20000000)), '0', 'ab')"})
        EXPECT_EQ(select(query), "error: error returned from database: (code: 18) string or blob too big")
            << query;
    // printf refuses a width or precision longer than any value rather than write it first.
    EXPECT_EQ(
        select("SELECT printf('%.*c', 100000000, 'x') AS p"),
        "error: error returned from database: (code: 1) printf width or precision 100000000 is larger than "
        "the longest value, 67108864 bytes");
    // Many rows, and many large values, each end with an error that says why.
    EXPECT_EQ(
        select(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 2000001) SELECT x FROM c"),
        "error: the answer of the query is larger than 2000000 rows: ask for fewer rows or smaller values");
    // Each blob is below the bound for one value, and the five together are 250000000 bytes, still
    // less than 268435456. The answer passes its bound because it counts more than the stored
    // bytes: in JSON a zero byte takes a digit and mostly a comma, about 100000000 characters per
    // row.
    EXPECT_EQ(select("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 5) "
                     "SELECT zeroblob(50000000) AS b FROM c"),
              "error: the answer of the query is larger than 268435456 bytes: ask for fewer rows or smaller "
              "values");
    // Within the bounds, values arrive as before: blobs as their byte values, names in column order.
    EXPECT_EQ(select("SELECT x'0001ff' AS b, 2.5 AS r, 'a\"\\' AS t, NULL AS n, 7 AS i"),
              json::parse(R"([{"b": [0, 1, 255], "r": 2.5, "t": "a\"\\", "n": null, "i": 7}])"));
    auto large = call_text("select", {{"db", "sqlite:large.db"}, {"query", "SELECT zeroblob(3) AS z"}});
    EXPECT_EQ(large, R"([{"z":[0,0,0]}])");
}

TEST_F(SqlServiceTest, TheTimeLimitHoldsAcrossManyShortStatementsAndBatchRows) {
    m_service->set_time_limits({std::chrono::milliseconds(500), std::chrono::seconds(3)});
    call("load", {{"db", "sqlite:many.db"}});
    // One such statement ends well within the limit, and its 30000000 characters fit the bound for
    // one value. A limit counted anew for each statement would therefore never stop the 80 of
    // them.
    auto one_long_call = std::string("SELECT length(printf('%.*c', 30000000, 'x'));");
    auto started = std::chrono::steady_clock::now();
    for (auto command : {"select", "execute"})
        EXPECT_EQ(call(command, {{"db", "sqlite:many.db"}, {"query", repeated(one_long_call, 80)}}),
                  "error: error returned from database: (code: 9) interrupted")
            << command;
    // 80 rows without values run the same statement 80 times, so the limit has to span the rows of
    // a batch as it spans the statements of a query.
    auto rows = json::array();
    for (int i = 0; i < 80; ++i)
        rows.push_back(json::array());
    EXPECT_EQ(call("execute_batch",
                   {{"db", "sqlite:many.db"},
                    {"statements", json::array({{{"query", "SELECT length(printf('%.*c', 30000000, 'x'))"},
                                                 {"rows", rows}}})}}),
              "error: error returned from database: (code: 9) interrupted");
    // Three pieces of work of about 8 s each without the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The rows of all statements in a select end up in one array, in the order of the statements.
    EXPECT_EQ(call("select", {{"db", "sqlite:many.db"}, {"query", "SELECT 1 AS one; SELECT 2 AS two"}}),
              json::parse(R"([{"one": 1}, {"two": 2}])"));
}

TEST_F(SqlServiceTest, ExitClosesEveryBusyDatabaseInTheTimeOfOne) {
    m_service->set_time_limits({std::chrono::hours(1), std::chrono::milliseconds(400)});
    std::vector<TestCall> running;
    // Five databases stay below the bound of eight for one page, so none of the loads is refused.
    for (int i = 0; i < 5; ++i) {
        auto db = "sqlite:busy" + std::to_string(i) + ".db";
        call("load", {{"db", db}});
        running.push_back(make_test_call(
            "select", json{{"db", db},
                           {"query", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                     "SELECT COUNT(*) FROM c"}}));
        ASSERT_TRUE(m_service->handle_command(running.back().call));
    }
    // Gives the five threads time to begin their statements, so that the close meets running work
    // and not just queued calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto started = std::chrono::steady_clock::now();
    // Closing in turn would take 5 * 400 ms = 2 s, closing together about 400 ms. The 1200 ms
    // allowed below lie between the two, so the check tells them apart even with some delay.
    m_service->close_all();
    // One grace for all five, not one each in turn (2 s).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1200));
    for (auto& call : running)
        EXPECT_EQ(call.wait_json(), "error: error returned from database: (code: 9) interrupted");
}

TEST_F(SqlServiceTest, TemporaryFilesStayInAFolderOutsideThePagesDataAndComeBackWhenRemoved) {
    AppFolders folders("com.tourvane.desktop.sqltest");
    auto temp = m_service->temp_folder();
    // The slash after the folder's name keeps a neighbour whose name merely begins the same from
    // counting as inside it.
    for (auto const& page_folder : {folders.local_data(), folders.data(), folders.config()})
        EXPECT_NE(temp.rfind(page_folder + "/", 0), 0u) << temp << " is inside " << page_folder;
    call("load", {{"db", "sqlite:temp-a.db"}});
    ASSERT_TRUE(std::filesystem::is_directory(temp));
    // Removes the folder while the first database is still open. The next load has to make it
    // again, because the path set in SQLite is shared by the whole process.
    std::filesystem::remove_all(temp);
    call("load", {{"db", "sqlite:temp-b.db"}});
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    // OFFSET 290000 makes SQLite keep at least 290001 sorted rows, and the 300000 keys of 64
    // random bytes come to about 19 MB. The query can succeed only if the folder made again can
    // take the files.
    call("execute", {{"db", "sqlite:temp-b.db"}, {"query", "PRAGMA temp_store = FILE"}});
    // A sort larger than the cache (the offset keeps SQLite from keeping only the first rows) spills to
    // files.
    EXPECT_TRUE(
        call("select",
             {{"db", "sqlite:temp-b.db"},
              {"query", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                        "LIMIT 300000) SELECT x FROM c ORDER BY randomblob(64) LIMIT 1 OFFSET 290000"}})
            .is_array());

    // Where the folder cannot be made (a file took its name), temporary storage stays in memory.
    std::filesystem::remove_all(temp);
    std::ofstream(temp) << "taken";
    call("load", {{"db", "sqlite:temp-c.db"}});
    // temp_store 2 means MEMORY in SQLite.
    EXPECT_EQ(call("select", {{"db", "sqlite:temp-c.db"}, {"query", "PRAGMA temp_store"}}),
              json::parse(R"([{"temp_store": 2}])"));
    // SetUp clears only the configuration folder, so this file would otherwise stay and keep later
    // tests from getting their temporary folder.
    std::filesystem::remove(temp);
}

} // namespace tourvane

namespace tourvane {

// A page that loads database after database is refused past its bound with a text naming it; the
// application's store still loads, and a closed database makes room for another.
TEST_F(SqlServiceTest, APageHoldsABoundedNumberOfDatabasesAndTheStoreAlwaysLoads) {
    std::size_t loaded = 0;
    std::string refusal;
    // Tries up to 40 names and stops at the first refusal, so a missing bound ends in a failed
    // comparison instead of a loop without end. `loaded` then holds the number accepted before it,
    // which must be exactly 8.
    for (int n = 0; n < 40 && refusal.empty(); ++n) {
        auto name = "sqlite:many-" + std::to_string(n) + ".db";
        auto answer = call("load", {{"db", name}});
        if (answer == name)
            ++loaded;
        else
            refusal = answer.get<std::string>();
    }
    EXPECT_EQ(loaded, SqlService::max_databases_per_page);
    EXPECT_EQ(refusal.rfind("error: too many databases are open: a page may hold 8 at once", 0), 0u)
        << refusal;
    // The page is at its bound here. Loading the store three times shows that it gets in
    // regardless and that loading it again is not refused either.
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(call("load", {{"db", SqlService::app_store}}), SqlService::app_store);
    EXPECT_EQ(call("select",
                   {{"db", SqlService::app_store}, {"query", "SELECT 1 AS one"}, {"values", json::array()}}),
              json::parse(R"([{"one": 1}])"));
    // The place must be free once close has answered, as the next load follows at once.
    EXPECT_EQ(call("close", {{"db", "sqlite:many-0.db"}}), true);
    EXPECT_EQ(call("load", {{"db", "sqlite:one-more.db"}}), "sqlite:one-more.db");
}

} // namespace tourvane

namespace tourvane {

// One call of a function over huge texts never returns to where SQLite's progress handler runs: the
// calls whose work grows with the product of two lengths, and printf's widths, are refused past their
// bound at once, and the database answers on.
TEST_F(SqlServiceTest, SingleCallsOverHugeTextsAreRefusedAndTheStoreAnswersOn) {
    auto store = SqlService::app_store;
    call("load", {{"db", store}});
    // These are pieces of SQL, not the texts themselves: SQLite builds the long values while it
    // runs the query. The pattern is 40000 times "a" and a final "b" that the long text does not
    // contain, so a plain search would compare nearly the whole pattern at almost every position,
    // about 8000000 * 40001 steps.
    std::string long_text = "printf('%.*c', 8000000, 'a')";
    std::string pattern = "printf('%.*c', 40000, 'a') || 'b'";
    // The refusal names the function and both lengths: 4000000 + 1 bytes for instr, 40000 + 1 for
    // the pattern, and one more where "%" or "*" stands in front. The last two cases have no
    // second text, so there the width or precision itself is what is refused.
    struct Case {
        std::string query;
        char const* refusal;
    } const cases[] = {
        {"SELECT instr(" + long_text + ", printf('%.*c', 4000000, 'a') || 'b')",
         "instr over 8000000 and 4000001 bytes"},
        {"SELECT " + long_text + " LIKE '%' || " + pattern, "like over 8000000 and 40002 bytes"},
        {"SELECT " + long_text + " GLOB '*' || " + pattern, "glob over 8000000 and 40002 bytes"},
        {"SELECT replace(" + long_text + ", " + pattern + ", 'x')", "replace over 8000000 and 40001 bytes"},
        {"SELECT rtrim(" + long_text + ", " + pattern + ")", "rtrim over 8000000 and 40001 bytes"},
        {"SELECT printf('%*d', 2147483000, 1)", "printf width or precision 2147483000 is larger"},
        {"SELECT format('%.*c', 2000000000, 'x')", "format width or precision 2000000000 is larger"},
    };
    for (auto const& c : cases) {
        auto answer = call("select", {{"db", store}, {"query", c.query}, {"values", json::array()}});
        ASSERT_TRUE(answer.is_string()) << c.query << answer;
        // Searched for anywhere in the answer, since the service puts its own words in front.
        EXPECT_NE(answer.get<std::string>().find(c.refusal), std::string::npos) << answer;
    }
    // The same functions on ordinary values answer as SQLite's own do.
    EXPECT_EQ(call("select",
                   {{"db", store},
                    {"query",
                     "SELECT instr('tourvane', 'va') AS i, 'Abc' LIKE 'a%' AS l, 'abc' GLOB 'A*' AS g, "
                     "replace('a-b-c', '-', '+') AS r, trim('xxhixx', 'x') AS t, printf('%5.2f', 2.5) AS p"},
                    {"values", json::array()}}),
              json::parse(R"([{"i": 5, "l": 1, "g": 0, "r": "a+b+c", "t": "hi", "p": " 2.50"}])"));
    EXPECT_EQ(call("select", {{"db", store}, {"query", "SELECT 1 AS one"}, {"values", json::array()}}),
              json::parse(R"([{"one": 1}])"));
}

// Work that stays inside SQLite calls past its limit, where no progress handler runs, is given up: its
// caller is answered so, and what waits behind it runs on a fresh connection.
TEST_F(SqlServiceTest, WorkStuckInsideOneCallPastItsLimitIsGivenUpAndTheDatabaseGoesOn) {
    // With a limit of 100 ms, the query below runs long past it: 25 calls of about 0.2 s make some
    // 5 s inside a single statement.
    m_service->set_time_limits({std::chrono::milliseconds(100), std::chrono::seconds(3)});
    call("load", {{"db", "sqlite:stuck.db"}});
    // About 0.2 s each, and far fewer steps of SQLite's machine than its progress handler waits for.
    std::string blobs = "length(printf('%.*c', 60000000, 'a'))";
    for (int i = 0; i < 24; ++i)
        blobs += " + length(printf('%.*c', 60000000, 'a'))";
    auto stuck = make_test_call(
        "select",
        json{{"db", "sqlite:stuck.db"}, {"query", "SELECT " + blobs + " AS n"}, {"values", json::array()}});
    ASSERT_TRUE(m_service->handle_command(stuck.call));
    // Queued before the first call is answered, so it has to be carried over from the stuck
    // connection to the fresh one.
    auto behind = make_test_call(
        "select", json{{"db", "sqlite:stuck.db"}, {"query", "SELECT 2 AS two"}, {"values", json::array()}});
    ASSERT_TRUE(m_service->handle_command(behind.call));
    // The text is longer than that of an ordinary interrupt, which lets a caller see that the
    // connection was replaced.
    EXPECT_EQ(stuck.wait_json(),
              "error: error returned from database: (code: 9) interrupted: the statement ran "
              "past its time limit; the database goes on on a fresh connection");
    EXPECT_EQ(behind.wait_json(), json::parse(R"([{"two": 2}])"));
    // Shows that the replacement stays in use for new calls, not just for the one that was
    // waiting.
    EXPECT_EQ(call("select",
                   {{"db", "sqlite:stuck.db"}, {"query", "SELECT 3 AS three"}, {"values", json::array()}}),
              json::parse(R"([{"three": 3}])"));
}

// The answers of every database share one budget: past it a reservation is refused, and what is given
// back can be taken again.
TEST(AnswerReservation, AllAnswersTogetherStayWithinOneBudget) {
    // The budget belongs to the process, so answers of earlier tests may still hold a part of it.
    // Taking that part into account fills the budget exactly: before + half + (half - before) is
    // the whole.
    auto before = AnswerReservation::reserved_in_all();
    AnswerReservation first;
    ASSERT_TRUE(first.grow_to(max_answers_bytes / 2));
    AnswerReservation second;
    EXPECT_TRUE(second.grow_to(max_answers_bytes / 2 - before));
    AnswerReservation third;
    // 2 << 20 is 2 MiB, and nothing is left to give.
    EXPECT_FALSE(third.grow_to(2 << 20));
    {
        // share moves the first half into a handle without giving it back, so the third
        // reservation is still refused. When the block ends the handle is destroyed, the half
        // returns to the budget, and the same request succeeds.
        auto shared = std::move(first).share();
        EXPECT_FALSE(third.grow_to(2 << 20));
    }
    EXPECT_TRUE(third.grow_to(2 << 20));
    EXPECT_LE(AnswerReservation::reserved_in_all(), max_answers_bytes);
}

} // namespace tourvane
