/*
 * Checks how tv::config::load merges defaults, an optional file and a map of environment values
 * into Settings, or answers with a LoadError, and what dump prints of the result. The environment
 * is passed in as an argument, so the tests set no process variables. Each test that needs the
 * Settings first asserts which alternative the variant holds, because std::get throws on the wrong
 * one.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config/Settings.h"

using tv::config::Settings;

TEST(Settings, EnvironmentOverridesDefaultsAndSecretsAreMaskedInTheDump) {
    auto loaded = tv::config::load(
        std::nullopt, {{"TOURVANE_PORT", "8080"},
                       {"TOURVANE_JWT_SECRET", "a-very-long-secret-value-of-32-bytes!!"},
                       {"TOURVANE_SUPER_ADMIN_EMAILS", " Boss@Example.com , other@example.com"}});
    ASSERT_TRUE(std::holds_alternative<Settings>(loaded));
    const auto& s = std::get<Settings>(loaded);
    EXPECT_EQ(s.port, 8080);
    // Blanks around each list entry are trimmed, but the letter case is kept as written.
    EXPECT_EQ(s.superAdminEmails, (std::vector<std::string>{"Boss@Example.com", "other@example.com"}));
    auto text = tv::config::dump(s);
    EXPECT_NE(text.find("jwt_secret = <set>"), std::string::npos);
    // Searching for the beginning of the secret also catches a dump that prints it only in part.
    EXPECT_EQ(text.find("a-very-long-secret"), std::string::npos);
    // These keys were not given above, so the dump shows their defaults, and changing a default
    // means changing this test.
    EXPECT_NE(text.find("email_confirm_required = true"), std::string::npos);
    EXPECT_NE(text.find("max_rows = 0"), std::string::npos);
    EXPECT_NE(text.find("sign_in_per_client = 30"), std::string::npos);
    EXPECT_NE(text.find("emails_per_address = 3"), std::string::npos);
    EXPECT_NE(text.find("password_hash_concurrency = 4"), std::string::npos);
}

TEST(Settings, RejectsBadValues) {
    // Each pair is loaded alone, so the error can come only from that value. 70000 is a number but
    // lies above 65535, the highest port.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"TOURVANE_PORT", "eighty"},
                                                          {"TOURVANE_PORT", "70000"},
                                                          {"TOURVANE_EMAIL_CONFIRM_REQUIRED", "maybe"},
                                                          {"TOURVANE_RATE_LIMIT_WINDOW_SECONDS", "0"},
                                                          {"TOURVANE_PASSWORD_HASH_CONCURRENCY", "0"},
                                                          {"TOURVANE_PASSWORD_HASH_QUEUE", "-1"},
                                                          {"TOURVANE_SIGN_IN_PER_CLIENT", "many"},
                                                          {"TOURVANE_BODY_READ_SECONDS", "0"},
                                                          {"TOURVANE_BODY_MIN_BYTES_PER_SECOND", "-1"}}) {
        auto loaded = tv::config::load(std::nullopt, {{key, value}});
        EXPECT_TRUE(std::holds_alternative<tv::config::LoadError>(loaded)) << key << "=" << value;
    }
}

TEST(Settings, FileValuesApplyAndTheEnvironmentWins) {
    auto path = std::filesystem::temp_directory_path() /
                ("tourvane-settings-" + std::to_string(::getpid()) + ".conf");
    {
        // The inner scope closes the stream, so the text is on disk before load reads it.
        std::ofstream out(path);
        out << "# local settings\nport = 6000\nsite_url = tourvane://localhost/app\n\nallowed_origins = "
               "https://a.example, https://b.example\n";
    }
    auto loaded = tv::config::load(path.string(), {{"TOURVANE_PORT", "7000"}});
    // Removed before the first assertion, so a failed one leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(std::holds_alternative<Settings>(loaded));
    const auto& s = std::get<Settings>(loaded);
    // The port is given in both places, 6000 in the file and 7000 in the environment; the other
    // two keys come from the file alone.
    EXPECT_EQ(s.port, 7000);
    EXPECT_EQ(s.siteUrl, "tourvane://localhost/app");
    EXPECT_EQ(s.allowedOrigins.size(), 2u);

    // Loading with no file and no values succeeds, and the missing secret shows as an empty field
    // rather than as an error.
    auto unknown = tv::config::load(std::nullopt, {});
    ASSERT_TRUE(std::holds_alternative<Settings>(unknown));
    EXPECT_TRUE(std::get<Settings>(unknown).jwtSecret.empty()) << "no secret is built in";
}
