/*
 * Checks how a call by name and argument names is matched to one database function, and what the
 * caller is told when that fails. The tests fill a schema cache with small overload sets, pass it
 * to the choosing functions and look at the variant that comes back: a pointer to a cached
 * function or an ApiError. The pointer refers to a function the cache holds, so the cache must
 * outlive its use. The nearest-name search is tested on its own, and hints of the same kind appear
 * in the refusals.
 */
#include <gtest/gtest.h>

#include "rest/FunctionChoice.h"
#include "rest/NearestName.h"

using tv::errors::ApiError;
using tv::errors::CallArguments;
using tv::rest::chooseFunction;
using tv::rest::chooseSingleObjectFunction;
using tv::rest::nearestName;

namespace {

// Arguments are pairs of name and type, and an empty name makes an unnamed parameter. As in
// PostgreSQL, the defaults belong to the last parameters, so a count of 1 makes just the final one
// optional.
tv::db::Function function(const std::string& name, std::vector<tv::db::FunctionArg> args, int defaults = 0) {
    tv::db::Function f;
    f.name = name;
    f.args = std::move(args);
    f.defaultCount = defaults;
    return f;
}

} // namespace

// The reference server's hints for two calls of its client's own test database: the nearest
// callable name, compared by letter groups and then by edits.
TEST(NearestName, AnswersTheReferenceServersHints) {
    std::vector<std::string> names{"get_status",
                                   "get_username_and_status",
                                   "offline_user",
                                   "void_func",
                                   "get_user_profile",
                                   "get_messages",
                                   "get_messages_by_username",
                                   "get_user_messages",
                                   "get_active_user_messages",
                                   "get_user_recent_messages",
                                   "get_user_first_message",
                                   "polymorphic_function_with_unnamed_json",
                                   "polymorphic_function_with_unnamed_jsonb",
                                   "polymorphic_function_with_unnamed_text",
                                   "polymorphic_function_with_unnamed_default",
                                   "polymorphic_function_with_unnamed_default_overload"};
    // Several names contain "message"; the short get_messages wins over longer ones such as
    // get_messages_by_username.
    EXPECT_EQ(nearestName(names, "blurb_message"), "get_messages");
    EXPECT_EQ(nearestName(names, "polymorphic_function_with_unnamed_integer"),
              "polymorphic_function_with_unnamed_text");
    // Letter case does not count in the comparison, but the answer keeps the spelling of the list.
    EXPECT_EQ(nearestName(names, "GET_STATUS"), "get_status");
    // A name that resembles nothing in the list gets no suggestion at all, rather than the least
    // bad one.
    EXPECT_EQ(nearestName(names, "zz"), std::nullopt);
    // The search also works on parameter lists written as text, not just on function names.
    EXPECT_EQ(nearestName({"(a, b)", "(name_param)"}, "(a)"), "(a, b)");
}

// A function fits when the given names are all its parameters and each parameter without a default
// is given. The kind of call then decides whether a single unnamed parameter may take the whole
// body instead.
TEST(FunctionChoice, ChoosesByTheArgumentNamesGiven) {
    tv::db::SchemaCache cache;
    cache.add(function("pick", {}));
    cache.add(function("pick", {{"a", "text"}}));
    cache.add(function("pick", {{"b", "integer"}}));
    cache.add(function("pick", {{"cid", "bigint"}, {"search", "text"}}, 1));
    cache.add(function("same", {{"a", "text"}}));
    cache.add(function("same", {{"a", "integer"}}));
    cache.add(function("body", {{"", "jsonb"}}));
    cache.add(function("body", {{"named", "text"}}));
    cache.add(function("raw", {{"", "text"}}));
    cache.add(function("optional", {{"a", "text"}}, 1));
    cache.add(function("unnamed", {{"", "integer"}})); // never callable: nothing names its argument
    // The cache hands out pointers to const functions, so the flag is set through a cast on the
    // cached entry itself; changing a copy would not affect the choice.
    for (auto& f : cache.functions("public", "unnamed"))
        const_cast<tv::db::Function*>(f)->callable = false;
    struct Case {
        std::string name;
        std::set<std::string> given;
        CallArguments how;
        // Refusals and choices share this one text: PGRST202 means that nothing fits, PGRST203
        // that several functions fit equally well.
        std::string wantedArgs; // the chosen function's parameter names, or the error code
    };
    // Writes parameters as name:type joined by commas. An unnamed jsonb parameter reads ":jsonb",
    // and a function without parameters gives the empty text.
    auto describe = [](const tv::db::Function& f) {
        std::string out;
        for (const auto& a : f.args)
            out += (out.empty() ? "" : ",") + a.name + ":" + a.type;
        return out;
    };
    // For pick, cid alone is enough because search has a default, but search alone leaves cid
    // without a value. The names x and y fit no parameter of body, so the unnamed jsonb one takes
    // the whole JSON object; a query call has no such object and is refused. For raw, text and XML
    // bodies both go to the unnamed text parameter, while bytes do not.
    std::vector<Case> cases{
        {"pick", {}, CallArguments::Json, ""},
        {"pick", {"a"}, CallArguments::Json, "a:text"},
        {"pick", {"b"}, CallArguments::Query, "b:integer"},
        {"pick", {"cid"}, CallArguments::Json, "cid:bigint,search:text"},
        {"pick", {"cid", "search"}, CallArguments::Json, "cid:bigint,search:text"},
        {"pick", {"search"}, CallArguments::Json, "PGRST202"},
        {"pick", {"a", "b"}, CallArguments::Json, "PGRST202"},
        {"pick", {}, CallArguments::Text, "PGRST202"},
        {"same", {"a"}, CallArguments::Json, "PGRST203"},
        {"body", {"named"}, CallArguments::Json, "named:text"},
        {"body", {"x", "y"}, CallArguments::Json, ":jsonb"},
        {"body", {"x"}, CallArguments::Query, "PGRST202"},
        {"raw", {}, CallArguments::Text, ":text"},
        {"raw", {}, CallArguments::Xml, ":text"},
        {"raw", {}, CallArguments::Bytes, "PGRST202"},
        {"raw", {""}, CallArguments::Json, ":text"},
        {"unnamed", {""}, CallArguments::Json, "PGRST202"},
        // A raw body names no argument: it is never left out of a call of defaults.
        {"optional", {}, CallArguments::Json, "a:text"},
        {"optional", {}, CallArguments::Text, "PGRST202"},
        {"optional", {}, CallArguments::Bytes, "PGRST202"},
    };
    for (const auto& c : cases) {
        auto chosen = chooseFunction(cache, "public", c.name, c.given, c.how);
        // The variant holds either the error or the function, so the type is tested before the
        // matching std::get.
        std::string got = std::holds_alternative<ApiError>(chosen)
                              ? std::get<ApiError>(chosen).body["code"].get<std::string>()
                              : describe(*std::get<const tv::db::Function*>(chosen));
        EXPECT_EQ(got, c.wantedArgs) << c.name << " with " << c.given.size() << " names";
    }
}

TEST(FunctionChoice, RefusalsNameTheCandidatesAndACloseCall) {
    tv::db::SchemaCache cache;
    cache.add(function("overloaded", {{"a", "text"}}));
    cache.add(function("overloaded", {{"a", "integer"}}));
    cache.add(function("overloaded", {{"a", "text"}, {"b", "text"}}));
    // Both one-parameter overloads accept a. The names alone cannot separate text from integer, so
    // the call is refused instead of taking the first match. std::get throws if a function was
    // chosen after all, which fails the test.
    auto ambiguous =
        std::get<ApiError>(chooseFunction(cache, "public", "overloaded", {"a"}, CallArguments::Json));
    EXPECT_EQ(ambiguous.status, 300);
    // The integer overload is listed first although the text one was added first, so the message
    // does not follow the order of adding.
    EXPECT_EQ(ambiguous.body["message"], "Could not choose the best candidate function between: "
                                         "public.overloaded(a => integer), public.overloaded(a => text)");
    EXPECT_EQ(ambiguous.body["hint"], "Try renaming the parameters or the function itself in the database so "
                                      "function overloading can be resolved");
    // Only the overload (a, b) knows b, and its a has no default, so nothing fits.
    auto missing =
        std::get<ApiError>(chooseFunction(cache, "public", "overloaded", {"b"}, CallArguments::Json));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body["message"],
              "Could not find the function public.overloaded(b) in the schema cache");
    EXPECT_EQ(missing.body["details"],
              "Searched for the function public.overloaded with parameter b or with a "
              "single unnamed json/jsonb parameter, but no matches were found in the "
              "schema cache.");
    // When the name exists, the hint offers the closest parameter list of that function; (a, b) is
    // nearer to (b) than (a) is.
    EXPECT_EQ(missing.body["hint"], "Perhaps you meant to call the function public.overloaded(a, b)");
    // Here the name itself is unknown, so the hint suggests a similar function name and leaves out
    // the parameters.
    auto none = std::get<ApiError>(chooseFunction(cache, "public", "overloadd", {}, CallArguments::Query));
    EXPECT_EQ(none.body["message"],
              "Could not find the function public.overloadd without parameters in the schema "
              "cache");
    EXPECT_EQ(none.body["details"], "Searched for the function public.overloadd without parameters, but no "
                                    "matches were found in the schema cache.");
    EXPECT_EQ(none.body["hint"], "Perhaps you meant to call the function public.overloaded");
    // A raw body carries no argument names, so the message shows no parameter list and the details
    // name the one type that was searched for, bytea.
    auto raw = std::get<ApiError>(chooseFunction(cache, "public", "overloaded", {}, CallArguments::Bytes));
    EXPECT_EQ(raw.body["message"], "Could not find the function public.overloaded in the schema cache");
    EXPECT_EQ(raw.body["details"], "Searched for the function public.overloaded with a single unnamed bytea "
                                   "parameter, but no matches were found in the schema cache.");
}

// This choice looks at the parameter's type and not its name: one json or jsonb parameter fits
// whether it is named or not, and a single text parameter does not.
TEST(FunctionChoice, ASingleObjectGoesToTheFunctionOfOneJsonParameter) {
    tv::db::SchemaCache cache;
    cache.add(function("body", {{"", "jsonb"}}));
    cache.add(function("body", {{"named", "text"}}));
    cache.add(function("doc", {{"doc", "json"}}));
    cache.add(function("pick", {{"a", "text"}}));
    auto code = [&](const std::string& name) {
        auto chosen = chooseSingleObjectFunction(cache, "public", name);
        if (auto* e = std::get_if<ApiError>(&chosen))
            return e->body["code"].get<std::string>();
        // A function chosen here has exactly one parameter, so front() has something to return.
        const auto& arg = std::get<const tv::db::Function*>(chosen)->args.front();
        return arg.name + ":" + arg.type;
    };
    EXPECT_EQ(code("body"), ":jsonb");
    EXPECT_EQ(code("doc"), "doc:json");
    EXPECT_EQ(code("pick"), "PGRST202");
}
