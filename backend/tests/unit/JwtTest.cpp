/*
 * Signs claims with signJwt or mintKey and checks what verifyJwt and identify make of the tokens,
 * both good and altered. The verifyJwt tests mostly pass a fixed time, so expiry does not depend
 * on the clock. identify takes no time argument, so the tokens for it are dated from nowSeconds()
 * where they carry an expiry.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "identity/ApiKeys.h"
#include "identity/Jwt.h"

using namespace tv::identity;
using nlohmann::json;

namespace {
const std::string kSecret = "0123456789abcdef0123456789abcdef-test";
const std::int64_t kNow = 1'800'000'000;

// Returns why a token was refused. A token that verifies is already recorded as a failure by the
// EXPECT; the Malformed that follows only keeps std::get from throwing on the wrong alternative.
JwtFailure failureOf(const std::string& token, const std::string& secret = kSecret) {
    auto r = verifyJwt(token, secret, kNow);
    EXPECT_TRUE(std::holds_alternative<JwtError>(r)) << token;
    return std::holds_alternative<JwtError>(r) ? std::get<JwtError>(r).kind : JwtFailure::Malformed;
}
} // namespace

TEST(Jwt, SignedClaimsVerifyWithTheSameSecret) {
    // sodium_init answers 1 when the library was already initialised, so anything but a negative
    // result is fine.
    ASSERT_GE(sodium_init(), 0);
    json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", kNow + 60}, {"email", "a@b.c"}};
    auto token = signJwt(claims, kSecret);
    auto r = verifyJwt(token, kSecret, kNow);
    ASSERT_TRUE(std::holds_alternative<json>(r));
    EXPECT_EQ(std::get<json>(r)["sub"], "u1");
}

TEST(Jwt, RejectsTamperingExpiryAndOtherAlgorithms) {
    json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", kNow + 60}};
    auto token = signJwt(claims, kSecret);
    // A token is header.payload.signature. The forged one keeps the header and its dot, puts in a
    // payload with a higher role, and ends with the old signature from the last dot on.
    auto dot = token.rfind('.');
    std::string forgedBody = token.substr(0, token.find('.') + 1) +
                             base64UrlEncode(R"({"sub":"u1","role":"service_role"})") + token.substr(dot);
    std::string none = base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                       base64UrlEncode(R"({"role":"service_role"})") + ".";
    std::string flipped = token;
    // The replacement must differ from what was there: an A becomes B, anything else becomes A.
    flipped.back() = flipped.back() == 'A' ? 'B' : 'A';

    EXPECT_EQ(failureOf(token, "another-secret-of-sufficient-length!!"), JwtFailure::BadSignature);
    EXPECT_EQ(failureOf(forgedBody), JwtFailure::BadSignature);
    EXPECT_EQ(failureOf(flipped), JwtFailure::BadSignature);
    // The unsigned token ends in an empty signature, yet the expected answer is WrongAlgorithm and
    // not BadSignature.
    EXPECT_EQ(failureOf(none), JwtFailure::WrongAlgorithm);
    EXPECT_EQ(failureOf(signJwt({{"exp", kNow - 1}}, kSecret)), JwtFailure::Expired);
    // An expiry that is not a number makes the token Malformed; it is not treated as having no
    // expiry.
    EXPECT_EQ(failureOf(signJwt({{"exp", "tomorrow"}}, kSecret)), JwtFailure::Malformed);
    // Which error these give is left open, except that it must not be Expired; failureOf itself
    // checks that each is refused.
    for (const std::string& bad : std::vector<std::string>{"", "a.b", "a.b.c.d", "!!!.???.***", "eyJ.eyJ.",
                                                           std::string(100000, 'a') + ".b.c"})
        EXPECT_NE(failureOf(bad), JwtFailure::Expired) << bad.substr(0, 20);
}

TEST(Jwt, MintedKeysCarryTheirRole) {
    for (const std::string role : {"anon", "service_role"}) {
        auto r = verifyJwt(mintKey(role, kSecret), kSecret, nowSeconds());
        ASSERT_TRUE(std::holds_alternative<json>(r));
        EXPECT_EQ(std::get<json>(r)["role"], role);
    }
}

TEST(Jwt, IdentifyRefusesUnknownRolesAndMissingKeys) {
    tv::config::Settings settings;
    settings.jwtSecret = kSecret;
    tv::http::Request request;
    auto missing = identify(request, settings);
    ASSERT_TRUE(std::holds_alternative<tv::errors::ApiError>(missing));
    EXPECT_EQ(std::get<tv::errors::ApiError>(missing).status, 401);

    // The signature is good here, so the refusal comes from the role alone.
    request.headers["authorization"] = "Bearer " + signJwt({{"role", "postgres"}}, kSecret);
    auto superuser = identify(request, settings);
    ASSERT_TRUE(std::holds_alternative<tv::errors::ApiError>(superuser));
    EXPECT_EQ(std::get<tv::errors::ApiError>(superuser).body["code"], "PGRST301");

    request.headers["authorization"] =
        "Bearer " + signJwt({{"role", "anon"}, {"exp", nowSeconds() - 5}}, kSecret);
    auto expired = identify(request, settings);
    ASSERT_TRUE(std::holds_alternative<tv::errors::ApiError>(expired));
    EXPECT_EQ(std::get<tv::errors::ApiError>(expired).body["message"], "JWT expired");
}

TEST(Jwt, IdentifyReadsTheSubjectAndSessionOfTheClaims) {
    tv::config::Settings settings;
    settings.jwtSecret = kSecret;
    const std::string user = "6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f";
    const std::string session = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    // Expected values for one set of claims. An empty optional means the claim is absent or not a
    // UUID, and the subject is empty unless the claim is a string: with sub 42 the subject is ""
    // while the session is still read.
    struct Case {
        json claims;
        std::string subject;
        std::optional<std::string> sessionUuid, subjectUuid;
    };
    for (const auto& c : std::vector<Case>{
             {{{"role", "authenticated"}, {"sub", user}, {"session_id", session}}, user, session, user},
             {{{"role", "authenticated"}, {"sub", "not-a-uuid"}, {"session_id", "x"}}, "not-a-uuid", {}, {}},
             {{{"role", "authenticated"}, {"sub", 42}, {"session_id", session}}, "", session, {}},
             {{{"role", "anon"}}, "", {}, {}},
         }) {
        tv::http::Request request;
        request.headers["authorization"] = "Bearer " + signJwt(c.claims, kSecret);
        for (int again = 0; again < 2; ++again) { // verified, then known
            auto identified = identify(request, settings);
            ASSERT_TRUE(std::holds_alternative<Identity>(identified)) << c.claims.dump();
            const auto& who = std::get<Identity>(identified);
            EXPECT_EQ(who.subject(), c.subject) << c.claims.dump();
            EXPECT_EQ(who.sessionUuid(), c.sessionUuid) << c.claims.dump();
            EXPECT_EQ(who.subjectUuid(), c.subjectUuid) << c.claims.dump();
            // Compared as parsed JSON, so spacing and key order in the text do not matter.
            EXPECT_EQ(json::parse(who.claimsJson()), c.claims);
        }
    }
}
