// Which document links a function accepts: only signed links of this server
// (and, as addresses, its authenticated object addresses), read without
// requesting anything.
#include <gtest/gtest.h>

#include "functions/builtin/OwnStorageLink.h"

using namespace tv::functions;

namespace {

// Written without a trailing slash; the signed-link test adds one, so both spellings of the server
// address are covered.
const std::string kServer = "http://127.0.0.1:54321";

// A link and what must be read from it. The name is the decoded one, so %20 in the link is a space
// here, and the token is empty for an address that carries none.
struct Accepted {
    std::string link;
    std::string bucket;
    std::string name;
    std::string token;
};

// Printed as the link, so the case's name is the same in every run.
void PrintTo(const Accepted& c, std::ostream* out) {
    *out << c.link;
}

class AcceptedLinks : public testing::TestWithParam<Accepted> {};

// Shared by both readers. ASSERT ends only this helper, and the reason is fetched only when the
// check has failed, so std::get does not throw on an accepted link.
void expectObject(const std::variant<OwnStorageLink, LinkRefused>& parsed, const Accepted& c) {
    ASSERT_TRUE(std::holds_alternative<OwnStorageLink>(parsed)) << std::get<LinkRefused>(parsed).reason;
    const auto& link = std::get<OwnStorageLink>(parsed);
    EXPECT_EQ(link.bucket, c.bucket);
    EXPECT_EQ(link.name, c.name);
    EXPECT_EQ(link.token, c.token);
}

TEST_P(AcceptedLinks, AnswerTheObjectAndToken) {
    expectObject(parseOwnStorageLink(GetParam().link, kServer + "/"), GetParam());
}

// The token is found by its name and not by its place in the query, and a fragment is cut off:
// ?download=1&token=t#frag gives "t". Slashes after the bucket belong to the object's name.
INSTANTIATE_TEST_SUITE_P(
    Links, AcceptedLinks,
    testing::Values(Accepted{kServer + "/storage/v1/object/sign/uploads/tour-routing/1-plan.pdf?token=abc",
                             "uploads", "tour-routing/1-plan.pdf", "abc"},
                    Accepted{kServer +
                                 "/storage/v1/object/sign/uploads/tour-routing/1-my%20plan.xlsx?token=a.b.c",
                             "uploads", "tour-routing/1-my plan.xlsx", "a.b.c"},
                    Accepted{kServer + "/storage/v1/object/sign/uploads/a/x.csv?download=1&token=t#frag",
                             "uploads", "a/x.csv", "t"}));

class RefusedLinks : public testing::TestWithParam<std::string> {};

TEST_P(RefusedLinks, AreNeverAccepted) {
    EXPECT_TRUE(std::holds_alternative<LinkRefused>(parseOwnStorageLink(GetParam(), kServer)));
}

INSTANTIATE_TEST_SUITE_P(
    Links, RefusedLinks,
    testing::Values("", "https://files.example.test/plan.pdf",
                    "http://169.254.169.254/storage/v1/object/sign/uploads/a.pdf?token=t",
                    "http://127.0.0.1:543210/storage/v1/object/sign/uploads/a.pdf?token=t",
                    "http://127.0.0.1:54321.evil.test/storage/v1/object/sign/uploads/a.pdf?token=t",
                    kServer + "/storage/v1/object/public/uploads/a.pdf",
                    kServer + "/storage/v1/object/authenticated/uploads/a.pdf?token=t",
                    kServer + "/storage/v1/object/sign/uploads/a.pdf",
                    kServer + "/storage/v1/object/sign/uploads/a.pdf?token=",
                    kServer + "/storage/v1/object/sign/uploads/../secrets/a.pdf?token=t",
                    kServer + "/storage/v1/object/sign/uploads/%2e%2e/a.pdf?token=t",
                    kServer + "/storage/v1/object/sign/uploads?token=t"));

class AcceptedAddresses : public testing::TestWithParam<Accepted> {};

// This reader takes two forms: an authenticated object address, whose token is then empty, and a
// signed link, whose token is handed on.
TEST_P(AcceptedAddresses, AnswerTheObjectAndAnyToken) {
    expectObject(parseOwnStorageAddress(GetParam().link, kServer), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AcceptedAddresses,
    testing::Values(Accepted{kServer + "/storage/v1/object/authenticated/uploads/receipts/1-ticket.pdf",
                             "uploads", "receipts/1-ticket.pdf", ""},
                    Accepted{kServer + "/storage/v1/object/authenticated/uploads/receipts/1-my%20ticket.pdf",
                             "uploads", "receipts/1-my ticket.pdf", ""},
                    Accepted{kServer + "/storage/v1/object/sign/uploads/a/x.csv?token=t", "uploads",
                             "a/x.csv", "t"}));

class RefusedAddresses : public testing::TestWithParam<std::string> {};

TEST_P(RefusedAddresses, AreNeverAccepted) {
    EXPECT_TRUE(std::holds_alternative<LinkRefused>(parseOwnStorageAddress(GetParam(), kServer)));
}

// An authenticated address must be bare: a query or a fragment after it is refused, even a token.
// A signed link without its token is refused here as well, and public addresses are accepted by
// neither reader.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RefusedAddresses,
    testing::Values("", "https://files.example.test/ticket.pdf",
                    "http://169.254.169.254/storage/v1/object/authenticated/uploads/a.pdf",
                    "http://127.0.0.1:54321.evil.test/storage/v1/object/authenticated/uploads/a.pdf",
                    kServer + "/storage/v1/object/public/uploads/a.pdf",
                    kServer + "/storage/v1/object/authenticated/uploads/a.pdf?token=t",
                    kServer + "/storage/v1/object/authenticated/uploads/a.pdf#x",
                    kServer + "/storage/v1/object/authenticated/uploads/../secrets/a.pdf",
                    kServer + "/storage/v1/object/authenticated/uploads/%2e%2e/a.pdf",
                    kServer + "/storage/v1/object/authenticated/uploads",
                    kServer + "/storage/v1/object/sign/uploads/a.pdf"));

// An empty server address is a prefix of any text, so a link that is only a path would match it.
// Both paths here are otherwise well formed, which leaves the missing server as the reason for the
// refusal.
TEST(OwnStorageLink, RefusesEverythingWithoutAServerAddress) {
    EXPECT_TRUE(std::holds_alternative<LinkRefused>(
        parseOwnStorageLink("/storage/v1/object/sign/uploads/a.pdf?token=t", "")));
    EXPECT_TRUE(std::holds_alternative<LinkRefused>(
        parseOwnStorageAddress("/storage/v1/object/authenticated/uploads/a.pdf", "")));
}

} // namespace
