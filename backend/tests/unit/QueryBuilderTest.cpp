/*
 * Checks the SQL text and bound parameters that reads, writes and procedure calls turn into,
 * without a database. A query string is parsed into QueryParams, joined with a table from a
 * hand-made SchemaCache, and given to buildRead or buildMutation; buildCall takes a function and
 * its arguments instead. The outcome holds either a BuiltQuery or an ApiError, which the helpers
 * ok and failed unwrap. Most expectations search for fragments of SQL, so aliases such as _t and
 * _e1, spacing and parameter numbers are pinned too, and a harmless rewording of the generated SQL
 * can break them.
 */
#include <gtest/gtest.h>

#include "rest/QueryBuilder.h"

using namespace tv::rest;
using nlohmann::json;
using tv::errors::ApiError;

namespace {

// Two tables joined by one foreign key, so embedding either in the other is unambiguous. The
// column types matter to the tests: updated_at brings the timestamp rendering and a default of
// now(), tags is an array column, and the id primary key serves as the conflict target of an
// upsert.
tv::db::SchemaCache schema() {
    tv::db::SchemaCache cache;
    tv::db::Table artists{"artists", {{"id", "text", false, false, ""}, {"name", "text", false, false, ""}},
                          {"id"},    {},
                          true,      "public",
                          {}};
    tv::db::Table tours{"tours",
                        {{"id", "text", false, false, ""},
                         {"name", "text", false, false, ""},
                         {"artist_id", "text", false, false, ""},
                         {"updated_at", "timestamp with time zone", true, false, "now()"},
                         {"tags", "text[]", false, true, ""}},
                        {"id"},
                        {{"tours_artist_id_fkey", {"artist_id"}, "artists", {"id"}}},
                        true,
                        "public",
                        {}};
    cache.add(artists);
    cache.add(tours);
    return cache;
}

// Parses as a table query, not as a procedure call. A query the parser refuses makes std::get
// throw, so the strings passed here must be well formed and any refusal under test has to come
// from the builder.
QueryParams params(const std::string& query) {
    return std::get<QueryParams>(parseQueryParams(query, false));
}

BuiltQuery ok(const BuildOutcome& outcome) {
    // The failure is recorded first because std::get throws on an error outcome; without it the
    // report would show only a bad variant access and not the error body.
    if (auto* e = std::get_if<ApiError>(&outcome))
        ADD_FAILURE() << e->body.dump();
    return std::get<BuiltQuery>(outcome);
}

ApiError failed(const BuildOutcome& outcome) {
    EXPECT_TRUE(std::holds_alternative<ApiError>(outcome));
    // A query that was built by mistake yields a default ApiError, so the caller's checks still
    // run and fail without an exception.
    return std::holds_alternative<ApiError>(outcome) ? std::get<ApiError>(outcome) : ApiError{};
}

} // namespace

TEST(QueryBuilder, ValuesAreBoundNeverPasted) {
    auto cache = schema();
    std::string hostile = "x'); DROP TABLE tours; --";
    // Parameters are numbered in the order the conditions appear: $1 is the name filter, $2 the
    // like pattern and $3 the list. The pattern arrives as *%27*, is decoded to *'* and bound as
    // %'%, the asterisks having become SQL wildcards.
    auto built = ok(buildRead(cache, {cache.table("tours"),
                                      params("name=eq." + hostile +
                                             "&or=(name.like.*%27*,id.in.(a,%22b%22))&order=updated_at.desc"),
                                      true, std::nullopt}));
    EXPECT_EQ(built.main.sql.find("DROP"), std::string::npos);
    EXPECT_EQ(built.main.sql.find('\'' + std::string("*")), std::string::npos);
    // An assertion and not an expectation, since the lines below index the first three parameters.
    ASSERT_GE(built.main.params.size(), 3u);
    EXPECT_EQ(*built.main.params[0], hostile);
    EXPECT_EQ(*built.main.params[1], "%'%");
    // The whole list travels as one array literal, so the number of parameters does not grow with
    // the length of the list.
    EXPECT_EQ(*built.main.params[2], "{\"a\",\"b\"}");
    EXPECT_NE(built.main.sql.find("= ANY($3::text[])"), std::string::npos);
    ASSERT_TRUE(built.count.has_value());
    // The count query repeats the filters, so it binds the same three values; the ordering adds
    // none.
    EXPECT_EQ(built.count->params.size(), 3u);
}

TEST(QueryBuilder, TimestampsRenderInTheClientsForm) {
    auto cache = schema();
    auto built =
        ok(buildRead(cache, {cache.table("tours"), params("select=id,updated_at"), false, std::nullopt}));
    // The time is moved to UTC before formatting because the trailing Z is a fixed character in
    // the pattern. For example 04:04:05.678 at +01 has to read 03:04:05.678Z. The AS clause keeps
    // the column's own name, which the expression would otherwise lose.
    EXPECT_NE(built.main.sql.find("to_char(_t.\"updated_at\" AT TIME ZONE 'UTC', "
                                  "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS \"updated_at\""),
              std::string::npos);
}

TEST(QueryBuilder, EmbedsFollowForeignKeysBothWays) {
    auto cache = schema();
    // Here the key column artist_id sits in the table being read, so a tour has at most one artist
    // and the embedding is a single object.
    auto toOne =
        ok(buildRead(cache, {cache.table("tours"), params("select=*,artists(name)"), false, std::nullopt}));
    EXPECT_NE(toOne.main.sql.find("row_to_json"), std::string::npos);
    // Read from the other end the same key may match many tours, so the rows are aggregated into
    // an array.
    auto toMany =
        ok(buildRead(cache, {cache.table("artists"), params("select=name,tours(id)"), false, std::nullopt}));
    EXPECT_NE(toMany.main.sql.find("json_agg(_e1_r)"), std::string::npos);
    // A table with no foreign key to or from the one being read cannot be embedded.
    EXPECT_EQ(failed(buildRead(cache, {cache.table("artists"), params("select=name,venues(id)"), false,
                                       std::nullopt}))
                  .body["code"],
              "PGRST200");
}

TEST(QueryBuilder, UnknownIdentifiersAreRefused) {
    auto cache = schema();
    struct Case {
        BuildOutcome outcome;
        std::string code;
        int status;
    };
    // The bad key carries a double quote, the character that would end a quoted identifier in SQL.
    // It must be looked up in the schema cache and refused before any statement is put together.
    MutateRequest insert{
        cache.table("tours"), MutationKind::Insert, {}, json{{"id", "1"}, {"name\"; DROP", "x"}}, false,
        Resolution::None};
    MutateRequest upsert{cache.table("tours"),
                         MutationKind::Insert,
                         params("on_conflict=nope"),
                         json{{"id", "1"}},
                         false,
                         Resolution::MergeDuplicates};
    // Reads answer an unknown column with 42703, PostgreSQL's own code for it, while writes answer
    // PGRST204, also for a name given in on_conflict. The tags case differs: the column exists,
    // but an in list is refused on an array column.
    std::vector<Case> cases;
    cases.push_back(
        {buildRead(cache, {cache.table("tours"), params("select=nope"), false, std::nullopt}), "42703", 400});
    cases.push_back(
        {buildRead(cache, {cache.table("tours"), params("nope=eq.1"), false, std::nullopt}), "42703", 400});
    cases.push_back(
        {buildRead(cache, {cache.table("tours"), params("order=nope"), false, std::nullopt}), "42703", 400});
    cases.push_back({buildRead(cache, {cache.table("tours"), params("tags=in.(a)"), false, std::nullopt}),
                     "PGRST100", 400});
    cases.push_back({buildMutation(cache, insert), "PGRST204", 400});
    cases.push_back({buildMutation(cache, upsert), "PGRST204", 400});
    for (const auto& c : cases) {
        auto e = failed(c.outcome);
        EXPECT_EQ(e.body["code"], c.code) << e.body.dump();
        EXPECT_EQ(e.status, c.status);
    }
    // The refused name is echoed unchanged, quote included, which is fine in an error message
    // because it is not part of any SQL.
    EXPECT_EQ(failed(buildMutation(cache, insert)).body["message"],
              "Could not find the 'name\"; DROP' column of 'tours' in the schema cache");
}

TEST(QueryBuilder, WritesNeedFiltersAndHonourConflictResolution) {
    auto cache = schema();
    // An update or delete with no filter would touch the whole table, so both are turned down with
    // 21000 before any SQL is returned.
    MutateRequest update{cache.table("tours"), MutationKind::Update, {}, json{{"name", "x"}}, false,
                         Resolution::None};
    EXPECT_EQ(failed(buildMutation(cache, update)).body["code"], "21000");
    MutateRequest remove{cache.table("tours"), MutationKind::Delete, {}, json(), false, Resolution::None};
    EXPECT_EQ(failed(buildMutation(cache, remove)).body["code"], "21000");

    MutateRequest merge{cache.table("tours"),
                        MutationKind::Insert,
                        {},
                        json::array({{{"id", "1"}, {"name", "a"}}, {{"id", "2"}}}),
                        true,
                        Resolution::MergeDuplicates};
    // No on_conflict is given, so the target falls back to the primary key id. The key itself is
    // left out of the SET list, and name stays in it although only the first of the two objects
    // has it.
    auto built = ok(buildMutation(cache, merge));
    EXPECT_NE(built.main.sql.find("ON CONFLICT (\"id\") DO UPDATE SET \"name\" = EXCLUDED.\"name\""),
              std::string::npos);
    // Follows from the true in the request, which asks for the written rows back; the requests
    // below pass false.
    EXPECT_NE(built.main.sql.find("RETURNING _t.*"), std::string::npos);
    // A key missing from one object takes the column default, drawn for that row.
    MutateRequest batch{cache.table("tours"),
                        MutationKind::Insert,
                        {},
                        json::array({{{"id", "1"}, {"updated_at", "2026-01-01T00:00:00Z"}}, {{"id", "2"}}}),
                        false,
                        Resolution::None};
    // $1 is the key updated_at, looked up in the JSON of the row. The first object has it and
    // keeps its own value; the second lacks it, the lookup gives SQL NULL and now() is used. A key
    // sent with an explicit null is different: PostgreSQL's -> returns a JSON null there, which IS
    // NULL does not match, so the default is not applied. The id column has no default and is
    // selected plainly.
    auto defaulted = ok(buildMutation(cache, batch));
    EXPECT_NE(
        defaulted.main.sql.find("(\"id\", \"updated_at\") SELECT _p.\"id\", CASE WHEN _j.v -> $1::text IS "
                                "NULL THEN (now())::timestamp with time zone ELSE _p.\"updated_at\" END"),
        std::string::npos)
        << defaulted.main.sql;
    MutateRequest ignore{cache.table("tours"),        MutationKind::Insert, {}, json{{"id", "1"}}, false,
                         Resolution::IgnoreDuplicates};
    auto ignored = ok(buildMutation(cache, ignore));
    EXPECT_NE(ignored.main.sql.find("DO NOTHING"), std::string::npos);
    EXPECT_EQ(ignored.main.sql.find("RETURNING"), std::string::npos);
}

// The smaller of the client's limit and the server's cap wins: 500 against 100 binds 100, and 5
// against 100 binds 5. The limit is the last parameter bound, hence back(). With neither present
// there is no LIMIT clause at all.
TEST(QueryBuilder, AServerRowCapLimitsReads) {
    auto cache = schema();
    auto capped = ok(buildRead(cache, {cache.table("tours"), params("limit=500"), false, 100}));
    EXPECT_EQ(*capped.main.params.back(), "100");
    auto smaller = ok(buildRead(cache, {cache.table("tours"), params("limit=5"), false, 100}));
    EXPECT_EQ(*smaller.main.params.back(), "5");
    auto uncapped = ok(buildRead(cache, {cache.table("tours"), params(""), false, std::nullopt}));
    EXPECT_EQ(uncapped.main.sql.find("LIMIT"), std::string::npos);
}

// Elements are quoted even when that looks needless: PostgreSQL rejects a bare empty element and
// would read {x,y} as a nested array. Inside the quotes a backslash goes before a quote or another
// backslash, so b"c becomes "b\"c" and d\e becomes "d\\e".
TEST(QueryBuilder, ArrayLiteralsEscapeQuotesAndBackslashes) {
    EXPECT_EQ(arrayLiteral({"a", "b\"c", "d\\e", "", "{x,y}"}),
              "{\"a\",\"b\\\"c\",\"d\\\\e\",\"\",\"{x,y}\"}");
}

TEST(QueryBuilder, ProcedureCallsCheckArgumentNames) {
    tv::db::SchemaCache cache;
    tv::db::Function f;
    f.name = "get_artist_member_profiles";
    f.args = {{"p_artist_id", "text"}};
    f.returnsSet = true;
    f.returnsScalar = false;
    cache.add(f);
    // The lookup returns the functions that share a name; only one was added, so the first is the
    // right one.
    const auto* added = cache.functions("public", f.name).front();
    // Arguments are passed by name, so the name becomes part of the SQL and has to match a
    // declared one, while the value is bound and cast to the declared type.
    auto built = ok(buildCall(cache, {added, json{{"p_artist_id", "a'b"}}, {}}));
    EXPECT_NE(built.main.sql.find("\"p_artist_id\" => $1::text"), std::string::npos);
    EXPECT_EQ(*built.main.params[0], "a'b");
    // A misspelt argument and a missing one get the same code, since neither call fits the
    // declared signature.
    auto wrong = failed(buildCall(cache, {added, json{{"p_artist", "a"}}, {}}));
    EXPECT_EQ(wrong.body["code"], "PGRST202");
    EXPECT_EQ(wrong.status, 404);
    EXPECT_EQ(failed(buildCall(cache, {added, json::object(), {}})).body["code"], "PGRST202");
}

namespace {

// people; pairs with two keys to people; passes one-to-one by primary key; nodes referencing themselves.
tv::db::SchemaCache relationshipSchema() {
    tv::db::SchemaCache cache;
    auto column = [](const std::string& name) { return tv::db::Column{name, "integer", false, false, ""}; };
    cache.add(tv::db::Table{"people", {column("id")}, {"id"}, {}, true, "public", {}});
    // Two keys lead to the same table, so "people" alone does not say which join is meant.
    cache.add(
        tv::db::Table{"pairs",
                      {column("id"), column("a"), column("b")},
                      {"id"},
                      {{"pairs_a_fkey", {"a"}, "people", {"id"}}, {"pairs_b_fkey", {"b"}, "people", {"id"}}},
                      true,
                      "public",
                      {}});
    // The foreign key column is also the whole primary key, so a person can have at most one pass.
    // That is what lets the reverse direction count as one-to-one.
    cache.add(tv::db::Table{"passes",
                            {column("person_id")},
                            {"person_id"},
                            {{"passes_person_id_fkey", {"person_id"}, "people", {"id"}}},
                            true,
                            "public",
                            {}});
    // The key points back into its own table, so one constraint describes both a node's parent and
    // its children.
    cache.add(tv::db::Table{"nodes",
                            {column("id"), column("parent_id")},
                            {"id"},
                            {{"nodes_parent_id_fkey", {"parent_id"}, "nodes", {"id"}}},
                            true,
                            "public",
                            {}});
    return cache;
}

// Reads with no count and no server row cap, leaving the relationship as the only thing that
// differs between the tests below.
BuildOutcome read(const tv::db::SchemaCache& cache, const std::string& table, const std::string& query) {
    return buildRead(cache, {cache.table(table), params(query), false, std::nullopt});
}

} // namespace

TEST(QueryBuilder, AmbiguousEmbeddingsAreRefusedAndHintsChoose) {
    auto cache = relationshipSchema();
    // The refusal lists both candidate relationships in details, so a client can see which hints
    // are open to it.
    auto e = failed(read(cache, "pairs", "select=people(id)"));
    EXPECT_EQ(e.status, 300);
    EXPECT_EQ(e.body["code"], "PGRST201");
    EXPECT_EQ(e.body["details"].size(), 2u);
    // Three spellings choose the same key: the constraint name as a hint, the column name as a
    // hint, and the column name in place of the table. The join condition shows that a was taken
    // and not b.
    for (const auto& query : {"select=people!pairs_a_fkey(id)", "select=people!a(id)", "select=a(id)"})
        EXPECT_NE(ok(read(cache, "pairs", query)).main.sql.find("_e1.\"id\" = _t.\"a\""), std::string::npos)
            << query;
    // A hint that fits no relationship is reported as not found, not as ambiguous.
    EXPECT_EQ(failed(read(cache, "pairs", "select=people!nope(id)")).body["code"], "PGRST200");
}

TEST(QueryBuilder, OneToOneIsAnObjectAndSelfReferencesPickTheirSide) {
    auto cache = relationshipSchema();
    // The key is on the passes side, which would normally give an array; its uniqueness turns the
    // result into an object.
    EXPECT_NE(ok(read(cache, "people", "select=passes(*)")).main.sql.find("row_to_json"), std::string::npos);
    // On a self reference the kind of hint decides the direction. Naming the column parent_id goes
    // from the row that holds the key to the row it points at, so the result is one parent object.
    auto parent = ok(read(cache, "nodes", "select=up:nodes!parent_id(id)")).main.sql;
    EXPECT_NE(parent.find("row_to_json"), std::string::npos);
    EXPECT_NE(parent.find("_e1.\"id\" = _t.\"parent_id\""), std::string::npos);
    // With no hint, or with the constraint name, the read goes the other way and collects the
    // nodes whose parent_id is this row's id. The constraint name alone therefore cannot reach the
    // parent.
    for (const auto& query : {"select=nodes(id)", "select=nodes!nodes_parent_id_fkey(id)"}) {
        auto children = ok(read(cache, "nodes", query)).main.sql;
        EXPECT_NE(children.find("json_agg(_e1_r)"), std::string::npos) << query;
        EXPECT_NE(children.find("_e1.\"parent_id\" = _t.\"id\""), std::string::npos) << query;
    }
}

TEST(QueryBuilder, EmbeddedFiltersMustNameAnEmbedding) {
    auto cache = relationshipSchema();
    // The filter names the embedding as pairs, without the hint used in select. Its condition and
    // ordering belong inside the embedded query, next to the join, so they narrow the pairs and do
    // not remove people from the result.
    auto built = ok(read(cache, "people", "select=id,pairs!a(id)&pairs.b=eq.2&pairs.order=id.desc"));
    EXPECT_NE(built.main.sql.find("AND _e1.\"b\" = $1 ORDER BY _e1.\"id\" DESC"), std::string::npos)
        << built.main.sql;
    // Without pairs in select there is no embedded query for the filter to act on, so it is
    // refused and not silently ignored.
    EXPECT_EQ(failed(read(cache, "people", "select=id&pairs.b=eq.2")).body["code"], "PGRST108");
}

TEST(QueryBuilder, AggregatesAndSpreadsQuoteEveryNameTheyAnswer) {
    auto cache = schema();
    // Decoded, the first alias is a quoted string with a semicolon and a DROP in it, and the
    // second is a"b written with a backslash escape. Both are legal names for the answer, so they
    // have to survive as quoted identifiers.
    std::string query =
        "select=%22x;%20DROP%20TABLE%20tours;%20--%22:name.max(),...artists(%22a%5C%22b%22:name)";
    ReadRequest request{cache.table("tours"), params(query), false, std::nullopt, true};
    auto sql = ok(buildRead(cache, request)).main.sql;
    EXPECT_NE(sql.find("max(_t.\"name\") AS \"x; DROP TABLE tours; --\""), std::string::npos) << sql;
    // SQL escapes a quote inside an identifier by doubling it, so a"b is written "a""b" wherever
    // the spread column is used.
    EXPECT_NE(sql.find("_e1_s.\"a\"\"b\" AS \"a\"\"b\""), std::string::npos) << sql;
    // PostgreSQL requires plain columns beside an aggregate to be grouped; that covers the column
    // spread from artists and the key artist_id.
    EXPECT_NE(sql.find("GROUP BY _t.\"artist_id\", _e1_s.\"a\"\"b\""), std::string::npos) << sql;
    // The same request is refused once aggregates are switched off, which shows that the flag
    // alone decides.
    request.aggregates = false;
    EXPECT_EQ(failed(buildRead(cache, request)).body["code"], "PGRST123");
}
