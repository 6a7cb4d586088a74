/*
 * Exercises the resource tables directly first, then through the group that pages reach. The table
 * tests use a scripted id source and resources of a stated size to reach collisions and both
 * bounds quickly. The later tests count or record close actions, which shows which resources were
 * closed and in what order. The last test sends decoded commands and compares the answer text.
 */
#include "registry/builtin/ResourceTable.h"
#include "registry/builtin/ResourcesGroup.h"

#include "ipc/InvokeTesting.h"

#include <gtest/gtest.h>

namespace tourvane {

TEST(ResourceTable, DrawsAgainWhileTheIdIsTaken) {
    ResourceTable table;
    // The first add uses one 7. The second draws 7 twice, finds it taken both times and settles on
    // 9, which empties the list, so a further draw would read from an empty vector.
    std::vector<std::uint32_t> draws{7, 7, 7, 9};
    table.draw = [&draws] {
        auto next = draws.front();
        draws.erase(draws.begin());
        return next;
    };
    EXPECT_EQ(table.add(std::make_shared<Resource>()).value(), 7u);
    EXPECT_EQ(table.add(std::make_shared<Resource>()).value(), 9u);
    EXPECT_EQ(table.size(), 2u);
}

// A page that never closes its handles is refused at the table's bounds, with the bound named, and
// what it closes makes room again.
TEST(ResourceTable, RefusesPastItsCountAndBytesAndTakesMoreOnceSomeAreClosed) {
    // Reports a size without allocating it, so the byte bound of 512 MiB is reached with almost no
    // memory.
    struct Holding final : Resource {
        explicit Holding(std::size_t bytes) : bytes(bytes) {}
        std::size_t kept_bytes() const override { return bytes; }
        std::size_t bytes;
    };
    // Each row isolates one bound. Resources of zero bytes can only run into the count of 256; at
    // a quarter of the budget, 128 MiB each, four fill it exactly and the fifth is refused, which
    // also shows that reaching the bound is allowed.
    struct Case {
        std::size_t bytes_each;
        std::size_t taken;
        char const* refusal;
    } const cases[] = {
        {0, ResourceTable::max_count, "too many resources are open: at most 256 at once"},
        {ResourceTable::max_bytes / 4, 4, "the open resources would hold more than 536870912 bytes"},
    };
    for (auto const& c : cases) {
        ResourceTable table;
        std::vector<std::uint32_t> ids;
        for (;;) {
            auto added = table.add(std::make_shared<Holding>(c.bytes_each));
            if (added.is_error()) {
                // rfind from position 0 matches only at the start, so this checks the beginning of
                // the message and leaves the advice after it free to change.
                EXPECT_EQ(added.error().message().rfind(c.refusal, 0), 0u) << added.error().message();
                break;
            }
            ids.push_back(added.value());
            // Stops the endless loop if add were ever to stop refusing.
            ASSERT_LE(ids.size(), ResourceTable::max_count);
        }
        EXPECT_EQ(ids.size(), c.taken);
        EXPECT_LE(table.kept_bytes(), ResourceTable::max_bytes);
        // take gives back both the slot and the bytes, so one more resource of the same size must
        // fit whichever bound was hit.
        ASSERT_TRUE(table.take(ids.front()));
        EXPECT_FALSE(table.add(std::make_shared<Holding>(c.bytes_each)).is_error());
    }
}

TEST(ResourceTables, CloseLooksInWebviewWindowThenApplicationAndRunsTheCloseActionOnce) {
    ResourceTables tables;
    std::vector<std::string> closed;
    // The name is captured by value because the action runs long after this helper returns; the
    // vector is captured by reference and outlives the resources' use.
    auto resource = [&closed](std::string name) {
        return std::make_shared<Resource>([&closed, name] { closed.push_back(name); });
    };
    auto in_view = tables.for_webview("main").add(resource("view")).value();
    auto in_window = tables.for_window("main").add(resource("window")).value();
    auto in_app = tables.application().add(resource("app")).value();
    ResourceTables::Owner owner{"main", "main"};
    // Closing starts with the application's resource, which is found only after the web view's and
    // window's tables have both missed. The recorded order therefore follows the calls, not the
    // search order.
    for (auto rid : {in_app, in_window, in_view})
        EXPECT_FALSE(tables.close(rid, owner).is_error());
    EXPECT_EQ(closed, (std::vector<std::string>{"app", "window", "view"}));
    // The resource left its table at the first close, so the id is unknown now and its action
    // cannot run again.
    auto again = tables.close(in_view, owner);
    ASSERT_TRUE(again.is_error());
    EXPECT_EQ(again.error().message(), "The resource id " + std::to_string(in_view) + " is invalid.");
    // Another web view cannot close this one's handles.
    auto private_rid = tables.for_webview("main").add(resource("private")).value();
    EXPECT_TRUE(tables.close(private_rid, {"other", "other"}).is_error());
    // Still the three from before: the refused close left the private resource's action unrun.
    EXPECT_EQ(closed.size(), 3u);
}

TEST(ResourceTables, ExitEmptiesEveryTableAndClosesWhatItHeld) {
    ResourceTables tables;
    int closed = 0;
    auto counting = [&closed] { return std::make_shared<Resource>([&closed] { ++closed; }); };
    (void)tables.for_webview("main").add(counting());
    (void)tables.for_window("main").add(counting());
    (void)tables.application().add(counting());
    // The tables live on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a local variable.
    ResourcesGroup group(std::shared_ptr<ResourceTables>(&tables, [](ResourceTables*) {}));
    group.handle_run_event(RunEvent(RunEvent::Kind::Exit));
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(tables.application().size() + tables.for_window("main").size() +
                  tables.for_webview("main").size(),
              0u);
}

TEST(ResourcesGroup, CloseDecodesItsIdAndAnswersTheInvalidText) {
    auto tables = std::make_shared<ResourceTables>();
    ResourcesGroup group(tables);
    auto rid = tables->application().add(std::make_shared<Resource>()).value();
    struct Case {
        nlohmann::json arguments;
        std::string expected;
    };
    // The order matters: the second row sends the id the first row has just closed and so expects
    // the invalid text. The last two rows fail while decoding and never reach the tables.
    Case const cases[] = {
        {{{"rid", rid}}, "null"},
        {{{"rid", rid}}, "error: The resource id " + std::to_string(rid) + " is invalid."},
        {nlohmann::json::object(),
         "error: invalid args `rid` for command `close`: command close missing required key rid"},
        {{{"rid", "7"}},
         "error: invalid args `rid` for command `close`: expected an unsigned 32-bit integer"},
    };
    for (auto const& entry : cases) {
        auto call = make_test_call("close", entry.arguments);
        // A true result means that the group took the command, even when the answer is an error.
        ASSERT_TRUE(group.handle_command(call.call));
        EXPECT_EQ(call.wait_text(), entry.expected) << entry.arguments.dump();
    }
}

} // namespace tourvane
