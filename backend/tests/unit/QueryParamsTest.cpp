/*
 * Checks the grammar of query strings: what parses, into which structure, and what is refused.
 * parseQueryParams returns either QueryParams, holding the select items, condition trees,
 * ordering, paging and embedded parts, or an ApiError. No schema is consulted, so a column name
 * only has to be well formed here, not to exist. The scanner functions splitTopLevel and
 * nestingOf, and the single filter parser, are also tested directly.
 */
#include <gtest/gtest.h>

#include "rest/QueryParams.h"

using namespace tv::rest;

namespace {
QueryParams parseOk(const std::string& query) {
    auto r = parseQueryParams(query, false);
    // Records the query and the error body before std::get throws, so a refused query can be told
    // apart in the report.
    if (auto* e = std::get_if<tv::errors::ApiError>(&r))
        ADD_FAILURE() << query << " -> " << e->body.dump();
    return std::get<QueryParams>(r);
}
} // namespace

TEST(QueryParams, SelectWithAliasesCastsAndOneEmbedding) {
    // The alias stands before the colon and the cast after the double colon. The encoded space in
    // front of title is trimmed, and !inner sets a flag without becoming part of the embedded
    // name.
    auto q = parseOk("select=*,%20title:name,n:count::text,artists!inner(name,id)");
    ASSERT_EQ(q.select.size(), 4u);
    EXPECT_EQ(q.select[0].kind, SelectItem::Kind::Star);
    EXPECT_EQ(q.select[1].name, "name");
    EXPECT_EQ(q.select[1].alias, "title");
    EXPECT_EQ(q.select[2].cast, "text");
    EXPECT_EQ(q.select[3].kind, SelectItem::Kind::Embed);
    EXPECT_TRUE(q.select[3].inner);
    ASSERT_EQ(q.select[3].children.size(), 2u);
    EXPECT_EQ(q.select[3].children[1].name, "id");
}

TEST(QueryParams, FiltersKeepValuesVerbatim) {
    struct Case {
        std::string query, column, op, value;
        bool negated;
    };
    // Only the leading operator, with an optional not, is split off; the rest is the value, dots
    // and semicolons included. Asterisks stay as they are, because turning them into SQL wildcards
    // is the builder's work. Quotes around a single value are kept as part of it, and the word
    // after is comes out in lower case.
    for (const auto& c : std::vector<Case>{
             {"name=eq.O'Brien; DROP TABLE tours; --", "name", "eq", "O'Brien; DROP TABLE tours; --", false},
             {"updated_at=gt.2026-01-02T03:04:05.678Z", "updated_at", "gt", "2026-01-02T03:04:05.678Z",
              false},
             {"owner_email=ilike.A%40B.com", "owner_email", "ilike", "A@B.com", false},
             {"name=like.*band*", "name", "like", "*band*", false},
             {"name=not.eq.x", "name", "eq", "x", true},
             {"deleted_at=is.NULL", "deleted_at", "is", "null", false},
             {"deleted_at=not.is.null", "deleted_at", "is", "null", true},
             {"n=neq.%22quoted%22", "n", "neq", "\"quoted\"", false},
         }) {
        auto q = parseOk(c.query);
        ASSERT_EQ(q.where.size(), 1u) << c.query;
        const auto& f = q.where[0].filter;
        EXPECT_EQ(f.column, c.column) << c.query;
        EXPECT_EQ(f.op, c.op) << c.query;
        EXPECT_EQ(f.value, c.value) << c.query;
        EXPECT_EQ(f.negated, c.negated) << c.query;
    }
}

TEST(QueryParams, InListsFollowTheClientsQuoting) {
    // Inside a list, quotes delimit and are removed, unlike in a plain value. The last element
    // arrives as two encoded backslashes, an escape for one.
    auto q = parseOk("id=in.(%22a,b%22,plain,%22(paren)%22,%22back%5C%5Cslash%22)");
    const auto& list = q.where[0].filter.list;
    EXPECT_EQ(list, (std::vector<std::string>{"a,b", "plain", "(paren)", "back\\slash"}));
    // An empty list is a valid filter with no values, not an error.
    EXPECT_TRUE(parseOk("id=in.()").where[0].filter.list.empty());
}

TEST(QueryParams, HugeInListIsParsed) {
    std::string query = "id=in.(";
    // Counting starts at 100000000000 so that the tail is always twelve digits and the ids have
    // the length of a UUID. At 36 characters and a comma apiece the query comes to about 1.1
    // million bytes, well past the 256 KiB asserted below.
    for (int i = 0; i < 30000; ++i)
        query += (i ? "," : "") + std::string("00000000-0000-4000-8000-") + std::to_string(100000000000 + i);
    query += ")";
    ASSERT_GT(query.size(), 256u * 1024u);
    EXPECT_EQ(parseOk(query).where[0].filter.list.size(), 30000u);
}

TEST(QueryParams, LogicTreesNest) {
    // A not before a group negates that node and leaves its children alone. The quotes around
    // "a,b" are needed here, since a bare comma would end the condition, and they are gone from
    // the parsed value.
    auto q = parseOk("or=(name.eq.a,and(n.gt.1,n.lt.5),not.and(x.is.null,y.eq.%22a,b%22))");
    ASSERT_EQ(q.where.size(), 1u);
    const auto& tree = q.where[0];
    EXPECT_EQ(tree.kind, Condition::Kind::Or);
    ASSERT_EQ(tree.children.size(), 3u);
    EXPECT_EQ(tree.children[1].kind, Condition::Kind::And);
    EXPECT_TRUE(tree.children[2].negated);
    EXPECT_EQ(tree.children[2].children[1].filter.value, "a,b");
}

// Lists are read quotes first: quoted text holds separators and parentheses
// without splitting or nesting, and anything left open is refused.
TEST(QueryParams, ListsAreScannedQuotesFirst) {
    // Commas inside quotes, parentheses or braces do not split, so this text has three parts and
    // not six or more.
    EXPECT_EQ(splitTopLevel("a.eq.\"x,(y\",b.in.(1,2),c.cs.{3,4}", ','),
              (std::vector<std::string>{"a.eq.\"x,(y\"", "b.in.(1,2)", "c.cs.{3,4}"}));
    // The result is the deepest level reached; the parentheses inside the quotes do not count.
    EXPECT_EQ(nestingOf("(a.eq.\"((((((((((\")"), 1);
    // After the backslash the first quote is plain text, so the next two parentheses open levels.
    // The second quote then starts a string that swallows the closing parenthesis and is itself
    // left open, hence -1.
    EXPECT_EQ(nestingOf("(a.eq.\\\"((\")"), -1) << "an escaped quote does not open";
    // The scanners must agree on what is unbalanced: one returns nothing, the other -1. In the
    // fourth sample the last quote is escaped, so the string is still open at the end.
    for (const std::string unbalanced : {"a)", "(a", "\"a", "a.eq.\"x\\\"", "{a", "a}"}) {
        EXPECT_FALSE(splitTopLevel(unbalanced, ',')) << unbalanced;
        EXPECT_EQ(nestingOf(unbalanced), -1) << unbalanced;
    }
    auto q = parseOk("or=(label.eq.%22a%5C%22b%22,label.in.(%22)%22,x))");
    ASSERT_EQ(q.where.size(), 1u);
    EXPECT_EQ(q.where[0].children[0].filter.value, "a\"b");
    EXPECT_EQ(q.where[0].children[1].filter.list, (std::vector<std::string>{")", "x"}));
    // The third one closes its quote and then has a stray b before the parenthesis. Unbalanced
    // input is refused in order and columns as well, not only in filters.
    for (const char* refused : {"or=(label.eq.a))", "or=(label.eq.%22a,b)", "or=(label.eq.%22a%22b)",
                                "label=in.(%22a)", "order=a(b", "columns=a,%22b"}) {
        auto r = parseQueryParams(refused, false);
        ASSERT_TRUE(std::holds_alternative<tv::errors::ApiError>(r)) << refused;
        EXPECT_EQ(std::get<tv::errors::ApiError>(r).body["code"], "PGRST100") << refused;
    }
    EXPECT_EQ(parseOk("on_conflict=a,%20b%20&columns=%20c,d").onConflict,
              (std::vector<std::string>{"a", "b"}));
}

TEST(QueryParams, OrderLimitOffsetAndWriteOptions) {
    // An order item is the column, then the direction, then the placement of nulls, separated by
    // dots; a bare name sorts ascending.
    auto q = parseOk("order=created_at.desc.nullslast,name&limit=10&offset=20&columns=id,name&on_conflict="
                     "tour_id,user_id");
    ASSERT_EQ(q.order.size(), 2u);
    EXPECT_TRUE(q.order[0].descending);
    EXPECT_EQ(q.order[0].nullsFirst, false);
    EXPECT_FALSE(q.order[1].descending);
    EXPECT_EQ(q.limit, 10);
    EXPECT_EQ(q.offset, 20);
    EXPECT_EQ(*q.columns, (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(q.onConflict, (std::vector<std::string>{"tour_id", "user_id"}));
}

TEST(QueryParams, HostileOrBrokenInputIsA400) {
    // Among the less obvious ones: eq has no dot and so no value, in needs parentheses, is takes
    // only certain words, a logic group may not be empty, and limits and offsets are plain digits,
    // so neither a sign nor 1e3 is accepted.
    for (const std::string query :
         {"select=name)", "select=artists(name", "select=name::text;drop", "name=zz.1", "select=data->",
          ".name=eq.x", "order=data->>", "name=eq", "deleted_at=is.maybe", "id=in.a,b", "limit=-1",
          "limit=ten", "offset=1e3", "order=name.sideways", "or=(name.eq.a", "or=()", "na%22me=eq.1",
          "order=na(me"}) {
        auto r = parseQueryParams(query, false);
        ASSERT_TRUE(std::holds_alternative<tv::errors::ApiError>(r)) << query;
        EXPECT_EQ(std::get<tv::errors::ApiError>(r).status, 400) << query;
    }
}

TEST(QueryParams, DeepNestingIsRefusedWithoutRecursingIntoIt) {
    std::string logic = "or=(", select = "select=";
    // Both strings are closed properly, so unbalanced parentheses cannot be the reason for the
    // refusal. The depth has to be checked before the recursive parsing starts; descending 200000
    // levels could exhaust the stack and take down the whole test program.
    for (int i = 0; i < 200000; ++i)
        logic += "and(", select += "a(";
    logic += "x.eq.1";
    for (int i = 0; i < 200000; ++i)
        logic += ")", select += ")";
    logic += ")";
    for (const auto& query : {logic, select}) {
        auto r = parseQueryParams(query, false);
        ASSERT_TRUE(std::holds_alternative<tv::errors::ApiError>(r));
        EXPECT_EQ(std::get<tv::errors::ApiError>(r).status, 400);
    }
}

TEST(QueryParams, ProcedureArgumentsAreNotFilters) {
    // The true marks a procedure call, where an unreserved key is an argument and its value is
    // taken whole. As a table filter abc would be refused for lacking an operator.
    auto r = parseQueryParams("p_artist_id=abc&select=user_id", true);
    const auto& q = std::get<QueryParams>(r);
    ASSERT_EQ(q.plain.size(), 1u);
    EXPECT_EQ(q.plain[0].second, "abc");
    EXPECT_TRUE(q.where.empty());
}

TEST(QueryParams, JsonPathsInSelectFiltersAndOrder) {
    // A single arrow step yields JSON and a double one text, recorded per step in asText. Without
    // an alias the column takes the last key of its path, here inputs, since the path expression
    // has no name of its own.
    auto q = std::get<QueryParams>(parseQueryParams(
        "select=id,data->size->>inputs,n:data->0&data->>brand=eq.x&order=data->a.desc", false));
    ASSERT_EQ(q.select.size(), 3u);
    EXPECT_EQ(q.select[1].name, "data");
    EXPECT_EQ(q.select[1].alias, "inputs");
    ASSERT_EQ(q.select[1].path.size(), 2u);
    EXPECT_FALSE(q.select[1].path[0].asText);
    EXPECT_TRUE(q.select[1].path[1].asText);
    EXPECT_EQ(q.select[2].alias, "n");
    EXPECT_EQ(q.where[0].filter.column, "data");
    EXPECT_EQ(q.where[0].filter.path[0].key, "brand");
    EXPECT_EQ(q.order[0].column, "data");
    EXPECT_TRUE(q.order[0].descending);
}

TEST(QueryParams, EmbeddedFiltersOrderAndPagingKeepTheirPath) {
    // The part before the last keyword or column is the path of the embedding, and it is the key
    // in embedded: tours.dates.order lands under "tours.dates". In tours.not.or the not belongs to
    // the condition and not to the path, so it joins the name filter under "tours" in the order
    // written.
    auto q = std::get<QueryParams>(parseQueryParams(
        "select=*,tours(*,dates(*))&tours.name=eq.x&tours.dates.order=day.desc&tours.limit=2&"
        "tours.not.or=(a.eq.1,b.eq.2)&tours.offset=1",
        false));
    EXPECT_TRUE(q.where.empty());
    ASSERT_EQ(q.embedded.size(), 2u);
    const auto& tours = q.embedded.at("tours");
    ASSERT_EQ(tours.where.size(), 2u);
    EXPECT_EQ(tours.where[0].filter.column, "name");
    EXPECT_TRUE(tours.where[1].negated);
    EXPECT_EQ(tours.limit, 2);
    EXPECT_EQ(tours.offset, 1);
    EXPECT_TRUE(q.embedded.at("tours.dates").order[0].descending);
}

TEST(QueryParams, FullTextOperatorsTakeAConfigurationAndNothingElseDoes) {
    // parseFilter gets text that is already decoded, so the ampersand is part of the value; in a
    // query string it would have to be encoded.
    auto f = std::get<Filter>(parseFilter("notes", "fts(english).desk & repair"));
    EXPECT_EQ(f.op, "fts");
    EXPECT_EQ(f.argument, "english");
    EXPECT_EQ(f.value, "desk & repair");
    struct Case {
        std::string query;
        std::string code;
    };
    // A configuration must be a plain name, so the quote in it is refused. The any form is not
    // open to neq and needs a braced, properly closed list. Spreads only go with embeddings, and
    // an aggregate takes no argument.
    for (const auto& c : std::vector<Case>{{"notes=fts(eng'lish).x", "PGRST100"},
                                           {"notes=neq(any).{a,b}", "PGRST100"},
                                           {"notes=like(any).a*", "PGRST100"},
                                           {"notes=eq(any).{a,\"b}", "PGRST100"},
                                           {"select=...name", "PGRST100"},
                                           {"select=amount.sum(x)", "PGRST100"},
                                           {"select=amount.sum()::money", "PGRST100"},
                                           {"select=...count()", "PGRST100"}}) {
        auto r = parseQueryParams(c.query, false);
        ASSERT_TRUE(std::holds_alternative<tv::errors::ApiError>(r)) << c.query;
        const auto& e = std::get<tv::errors::ApiError>(r);
        EXPECT_EQ(e.status, 400) << c.query;
        EXPECT_EQ(e.body["code"], c.code) << c.query;
    }
}

TEST(QueryParams, AggregatesAndSpreadsAreSelectItems) {
    // The position of a cast matters: int comes before sum() and applies to the column, text comes
    // after it and applies to the result. Hence cast and resultCast are separate fields. A bare
    // count() has no column, so its name is empty.
    auto q = parseOk("select=region,total:amount::int.sum()::text,count(),...people!inner(name)");
    ASSERT_EQ(q.select.size(), 4u);
    EXPECT_TRUE(q.select[0].aggregate.empty());
    const auto& total = q.select[1];
    EXPECT_EQ(total.kind, SelectItem::Kind::Column);
    EXPECT_EQ(total.name, "amount");
    EXPECT_EQ(total.alias, "total");
    EXPECT_EQ(total.aggregate, "sum");
    EXPECT_EQ(total.cast, "int");
    EXPECT_EQ(total.resultCast, "text");
    EXPECT_EQ(q.select[2].aggregate, "count");
    EXPECT_TRUE(q.select[2].name.empty());
    EXPECT_EQ(q.select[3].kind, SelectItem::Kind::Embed);
    EXPECT_TRUE(q.select[3].spread);
    EXPECT_TRUE(q.select[3].inner);
    EXPECT_EQ(q.select[3].name, "people");
}
