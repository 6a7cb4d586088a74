#pragma once
// One record of every setting the server reads, with its default and its
// environment name. Values come from a settings file (key = value lines) and
// are overridden by the environment.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tv::config {

struct Settings {
    std::string host = "127.0.0.1";
    int port = 54321;
    int threads = 16;
    std::string dbUri;      // requests: the authenticator login role
    std::string dbAdminUri; // migrations: the schema owner (empty: use dbUri)
    int dbPoolSize = 8;
    std::string migrationsDir; // empty: migrations are not applied by the server
    int migrationPauseMs = 0;  // a pause before each migration file applied (tests of a slow first start)
    std::string jwtSecret;
    std::string jwtAudience = "authenticated";
    int accessTokenSeconds = 3600;
    int refreshReuseSeconds = 10; // grace period in which a just-rotated refresh token still works
    std::string siteUrl = "tourvane://localhost/";
    std::string publicUrl = "http://127.0.0.1:54321"; // this server as seen from e-mail links
    std::string productSiteUrl; // the public pages mailed links open (empty: such mails are refused)
    std::string publicPagesDir; // a built front end served for paths no protocol claims (empty: none)
    std::vector<std::string> allowedOrigins;
    bool emailConfirmRequired = true;
    std::vector<std::string> superAdminEmails;
    std::int64_t maxRows = 0; // 0: no cap on rows answered by a read
    std::vector<std::string> dbSchemas = {
        "public"};                    // schemas the REST interface answers; the first is the default
    bool dbAggregatesEnabled = false; // whether REST selects may aggregate (count(), sum() …)
    bool dbPlanEnabled = false;       // whether REST requests may ask for their query plan
    std::size_t maxHeaderBytes = 1024 * 1024;
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
    int minPasswordLength = 6;
    // Slow and greedy clients: a new connection's (or a next request's)
    // header must arrive within headerReadSeconds, a body may pause at most
    // bodyIdleSeconds, must arrive whole within bodyReadSeconds and, past its
    // first bodyIdleSeconds, at bodyMinBytesPerSecond on average (0: no
    // floor); one client address holds at most connectionsPerClient
    // connections (0: no cap), and the bodies being read or handled take at
    // most bodyMemoryBytes together (0: no bound; beyond, 503), a quarter of
    // it per client address.
    int headerReadSeconds = 10;
    int bodyIdleSeconds = 30;
    int bodyReadSeconds = 900;
    int bodyMinBytesPerSecond = 1024;
    int connectionsPerClient = 256;
    // Connections of every protocol (HTTP and realtime) held at once; realtime
    // sockets take at most three quarters of them, so new requests always
    // find room.
    int maxConnections = 4096;
    std::size_t bodyMemoryBytes = 256 * 1024 * 1024;
    // Answer bytes held in memory while they are written to their readers
    // (HTTP answers, realtime frames queued for a client); 0: no bound.
    std::size_t answerMemoryBytes = 256 * 1024 * 1024;
    // Seconds between two log lines of the resource ledger's figures (logged when they changed).
    int resourceLogSeconds = 60;
    // Upload bodies larger than bodyFileBytes are written to a temporary file
    // as they arrive; those files take at most bodyDiskBytes together (0: no
    // bound; beyond, 503).
    std::size_t bodyFileBytes = 1024 * 1024;
    std::size_t bodyDiskBytes = 4ULL * 1024 * 1024 * 1024;
    // Peers whose X-Forwarded-For names the client (a reverse proxy in front).
    std::vector<std::string> trustedProxies;
    // Auth request budgets, each per rate window (0: no limit).
    int rateLimitWindowSeconds = 300;
    int signInPerClient = 30;           // sign-in attempts from one client address
    int signInFailuresPerEmail = 10;    // failed sign-ins of one e-mail address from one client address
    int signInFailuresPerAccount = 100; // ... from any address (not those the account is signed in from)
    int signUpPerClient = 30;           // sign-ups from one client address
    int emailsPerAddress = 3;           // sign-up, recovery and resend mails to one address
    int emailRequestsPerClient = 30;    // recovery and resend requests from one client address
    int passwordHashConcurrency = 4;    // Argon2id hashes running at once (64 MiB each)
    int passwordHashQueue = 16;         // requests waiting for a hash slot; beyond: 429
    // Password checks (hashes running or waiting) one client address has at once; beyond: 429 (0: no share).
    int passwordChecksPerClient = 5;
    // Auth mails one address receives per hour, whoever asks.
    int authMailRecipientHourlyLimit = 5;
    // Realtime broadcast between a channel's subscribers; no page uses it.
    bool realtimeBroadcast = false;
    int shareLinkChecksPerClient = 30; // share-link passwords checked from one client address
    int shareLinkFailuresPerLink = 50; // wrong passwords of one share link
    // Wrong passwords of one share link from all addresses before those addresses wait growing delays.
    int shareLinkFailuresBeforeDelay = 20;
    // Mail budgets of the functions, per hour (0: no limit).
    int mailHourlyLimit = 50;                  // mails one user sends
    int mailRecipientHourlyLimit = 20;         // mails signed-in users send to one address
    int anonymousMailClientHourlyLimit = 5;    // mails caused without an account from one client address
    int anonymousMailRecipientHourlyLimit = 3; // ... to one address
    // Mails (auth and functions) this server queues per hour in all, and caused from one client address
    // (0: no bound); beyond, an auth mail answers as sent and sends nothing, a function answers 429.
    int serverMailHourlyLimit = 2000;
    int mailClientHourlyLimit = 100;
    // Realtime channels and change bindings (a channel is 1 + its bindings) joined at once in all, and of
    // one client address.
    int realtimeChannelUnits = 256 * 1024;
    int realtimeChannelUnitsPerClient = 8 * 1024;
    int deletionLogKeepWeeks = 8; // how long the deletion log keeps a deletion (the longest offline time)
    int deletionLogPruneSeconds = 3600; // how often the deletion log is pruned
    int housekeepingSeconds = 60;       // how often removed files' bytes and stale submissions are deleted
    int venueSubmissionKeepDays = 14;   // how long an unconfirmed venue submission waits for its confirmation
    std::int64_t signedUrlMaxSeconds = 7 * 24 * 3600; // longest signed link; longer requests are shortened
    int advanceUploadMaxFiles = 20;                   // files one advance form link may store
    std::int64_t advanceUploadMaxBytes = 100LL * 1024 * 1024; // bytes one advance form link may store
};

struct SettingInfo {
    std::string key; // settings-file key
    std::string env; // environment variable
    std::string defaultValue;
    bool secret; // never printed
    std::string description;
};

const std::vector<SettingInfo>& catalogue();

// The super administrators' addresses, lower-cased and comma separated, as the
// policies read them (tourvane.super_admin_emails).
std::string superAdminList(const Settings& settings);

struct LoadError {
    std::string message;
};

// Reads the file (when given) and then the environment; answers the settings
// or the first problem found (unknown key, bad number, missing secret).
std::variant<Settings, LoadError> load(const std::optional<std::string>& file,
                                       const std::map<std::string, std::string>& environment);

std::map<std::string, std::string> processEnvironment();

// key = value lines of every setting, secrets masked; used by `print-settings`
// and the settings test.
std::string dump(const Settings& settings);

std::vector<std::string> splitList(const std::string& text);

} // namespace tv::config
