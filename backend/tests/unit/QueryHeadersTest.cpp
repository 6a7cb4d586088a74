/*
 * Checks how the request headers Prefer and Accept are read, and how a JSON result is turned into
 * CSV. Parsing preferences does not fail on unknown entries but collects them, whereas Accept
 * negotiation answers with either a media type or an error. The functions work on plain strings,
 * so no server or database is involved.
 */
#include <gtest/gtest.h>

#include "rest/MediaType.h"
#include "rest/Preferences.h"

using namespace tv::rest;

TEST(QueryHeaders, PreferencesAreParsedAndTheUnknownRemembered) {
    // The last entry repeats max-affected with a value that is no number. It must end up among the
    // unknown ones and leave the 5 read earlier in place.
    std::string header = "return=representation, count=planned,tx=rollback, max-affected=5, handling=strict, "
                         "timezone=UTC, max-affected=x";
    auto p = parsePreferences(&header);
    EXPECT_EQ(p.returnKind, "representation");
    // A planned count also sets countExact; only countKind keeps the word the client sent.
    EXPECT_TRUE(p.countExact);
    EXPECT_TRUE(p.rollback);
    EXPECT_EQ(p.maxAffected, 5);
    EXPECT_TRUE(p.strict);
    EXPECT_EQ(p.unknown, (std::vector<std::string>{"timezone=UTC", "max-affected=x"}));
    // The applied list has an order of its own: handling comes before tx although the header has
    // them the other way round. For a read, return and max-affected are left out because they
    // concern changes only.
    EXPECT_EQ(p.applied(Preferences::Target::Change),
              "return=representation, count=planned, handling=strict, tx=rollback, max-affected=5");
    EXPECT_EQ(p.applied(Preferences::Target::Read), "count=planned, handling=strict, tx=rollback");
    EXPECT_EQ(p.countKind, "planned");
    EXPECT_EQ(parsePreferences(nullptr).applied(Preferences::Target::Insert), "");
}

TEST(QueryHeaders, AcceptChoosesJsonObjectOrCsvAndRefusesTheRest) {
    struct Case {
        std::string accept;
        std::optional<Media> media; // nullopt: refused
    };
    // An empty header counts as accepting anything. Unsupported types are skipped, so CSV wins at
    // 0.2 behind XML; among supported ones the higher weight wins, not the earlier position; and a
    // weight of 0 rules a type out.
    for (const auto& c : std::vector<Case>{
             {"", Media::Json},
             {"*/*", Media::Json},
             {"application/json, text/plain", Media::Json},
             {"application/vnd.pgrst.object+json;nulls=stripped", Media::SingleObject},
             {"text/csv", Media::Csv},
             {"application/geo+json", std::nullopt},
             {"application/vnd.pgrst.plan+json; for=\"application/json\"", Media::Plan},
             {"application/vnd.pgrst.plan+text; for=\"text/csv\"; options=analyze|verbose;", Media::Plan},
             {"application/xml, text/csv;q=0.2", Media::Csv},
             {"text/csv;q=0.1, application/json;q=0.9", Media::Json},
             {"application/json;q=0", std::nullopt},
         }) {
        auto m = negotiateMedia(&c.accept);
        if (c.media) {
            ASSERT_TRUE(std::holds_alternative<Media>(m)) << c.accept;
            EXPECT_EQ(std::get<Media>(m), *c.media) << c.accept;
        } else {
            ASSERT_TRUE(std::holds_alternative<tv::errors::ApiError>(m)) << c.accept;
            EXPECT_EQ(std::get<tv::errors::ApiError>(m).body["code"], "PGRST107");
            EXPECT_EQ(std::get<tv::errors::ApiError>(m).status, 406);
        }
    }
}

TEST(QueryHeaders, CsvQuotesWhatNeedsQuotingAndKeepsColumnOrder) {
    // Columns follow the first object, z before a, and not the alphabet. Nulls and keys missing
    // from a later row become empty fields, nested values are written as JSON text with their
    // quotes doubled, and no newline follows the last row.
    EXPECT_EQ(
        csvFromJsonArray(R"([{"z":1,"a":"x, \"y\"","n":null,"j":{"k":[1]}},{"z":2,"a":"line\nbreak"}])"),
        "z,a,n,j\n1,\"x, \"\"y\"\"\",,\"{\"\"k\"\": [1]}\"\n2,\"line\nbreak\",,");
    EXPECT_EQ(csvFromJsonArray("[]"), "");
}
