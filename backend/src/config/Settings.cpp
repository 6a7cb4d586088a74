/*
 * Turns text from a settings file and the process environment into one checked Settings record,
 * and turns such a record back into text. A single table of bindings drives both directions: each
 * entry pairs a setting's description with a function that parses text into its field and one that
 * formats the field. load starts from the defaults in Settings, applies the file, then the
 * environment, and only then checks ranges across the merged result. catalogue and dump walk the
 * same table, so a new entry there reaches loading, listing and printing together.
 */
#include "config/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>

// Declared at global scope on purpose: inside tv::config this would declare a different variable
// with a namespace-qualified symbol, and it would not link to the one the C library provides.
extern char** environ;

namespace tv::config {
namespace {

// Strips whitespace from both ends and keeps it inside, so "  a b " becomes "a b". Text made only
// of whitespace becomes empty, which callers use to recognise blank lines and blank list items.
std::string trim(std::string s) {
    // The unsigned char parameter matters: std::isspace has undefined behaviour for negative
    // values, which a plain char can hold for bytes above 127.
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // The reverse search stops at the last non-space character, and base() turns that into the
    // forward position just after it, so the erase removes only the tail. If the first erase
    // emptied the string, both positions equal end() and nothing happens.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Inverse of splitList for display: {"a", "b"} becomes "a,b", and an empty list becomes an empty
// string.
std::string joinList(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        // An empty result stands for "no item written yet". That holds for lists made by
        // splitList, which drops empty items.
        if (!out.empty())
            out += ",";
        out += item;
    }
    return out;
}

// Accepts text only if the whole of it is one decimal number that fits the type of the field.
// from_chars skips no leading whitespace, takes no plus sign, and takes a minus sign only for
// signed types, so "-1" is refused for the std::size_t fields and load needs no negative check for
// them.
template <typename Int> bool parseInt(const std::string& text, Int& out) {
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Both tests are needed. An empty or overflowing text sets ec, while "80x" parses as 80
    // without an error and is caught because ptr stops at the x. In that last case out has already
    // been overwritten, so a caller must not use it after false.
    return ec == std::errc() && ptr == end;
}

// Recognises four spellings of each truth value in any letter case. Other text, including an empty
// string or one with surrounding spaces, returns false and leaves out unchanged.
bool parseBool(const std::string& text, bool& out) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") {
        out = true;
        return true;
    }
    if (lower == "false" || lower == "0" || lower == "no" || lower == "off") {
        out = false;
        return true;
    }
    return false;
}

using Apply = std::function<bool(Settings&, const std::string&)>;
using Show = std::function<std::string(const Settings&)>;

// One row of the settings table. The two functions hide the field's type, so load and dump can
// treat numbers, flags, strings and lists alike.
struct Binding {
    SettingInfo info;
    // Writes the parsed text into the field and returns false if the text does not parse. It does
    // not judge ranges; load does that once the sources are merged.
    Apply apply;
    // Formats the field's current value with no masking, so a caller that prints it has to look at
    // info.secret first, as dump does.
    Show show;
};

// Each TV_ macro expands to two lambdas separated by a comma, which fill Binding's apply and show
// in that order. The argument is the bare name of a Settings member. A string is stored as given,
// so this apply cannot report a bad value, and an empty text clears the field.
#define TV_STRING(field)                                                                                     \
    [](Settings& s, const std::string& v) {                                                                  \
        s.field = v;                                                                                         \
        return true;                                                                                         \
    },                                                                                                       \
        [](const Settings& s) { return s.field; }
// parseInt deduces its type from the field, so the same macro serves int, std::int64_t and
// std::size_t members, each with its own overflow limit.
#define TV_INT(field)                                                                                        \
    [](Settings& s, const std::string& v) { return parseInt(v, s.field); },                                  \
        [](const Settings& s) { return std::to_string(s.field); }
// Printing normalises the spelling: a value given as "yes" or "1" is shown as "true".
#define TV_BOOL(field)                                                                                       \
    [](Settings& s, const std::string& v) { return parseBool(v, s.field); },                                 \
        [](const Settings& s) { return std::string(s.field ? "true" : "false"); }
// Assigns a whole new list instead of appending, so a list in the environment replaces the one
// from the file. An empty text gives an empty list.
#define TV_LIST(field)                                                                                       \
    [](Settings& s, const std::string& v) {                                                                  \
        s.field = splitList(v);                                                                              \
        return true;                                                                                         \
    },                                                                                                       \
        [](const Settings& s) { return joinList(s.field); }

// The table behind every lookup, in the order that catalogue and dump present it. The third text
// of a row is only the documented default: load never parses it and takes its defaults from the
// member initialisers of Settings. A changed default must therefore be edited in both places, for
// example "1048576" here and 1024 * 1024 there. The flag after it marks values that dump masks.
const std::vector<Binding>& bindings() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. Initialisation of a local static is thread-safe.
    static const std::vector<Binding> list = {
        {{"host", "TOURVANE_HOST", "127.0.0.1", false, "address the HTTP server listens on"},
         TV_STRING(host)},
        {{"port", "TOURVANE_PORT", "54321", false, "TCP port of the HTTP server"}, TV_INT(port)},
        {{"threads", "TOURVANE_THREADS", "16", false, "worker threads for realtime sockets and timers"},
         TV_INT(threads)},
        {{"db_uri", "TOURVANE_DB_URI", "", true, "libpq connection string of the authenticator role"},
         TV_STRING(dbUri)},
        {{"db_admin_uri", "TOURVANE_DB_ADMIN_URI", "", true, "connection string used to apply migrations"},
         TV_STRING(dbAdminUri)},
        {{"db_pool_size", "TOURVANE_DB_POOL_SIZE", "8", false,
          "database connections kept open (about the database machine's cores: more only queue inside it)"},
         TV_INT(dbPoolSize)},
        {{"migrations_dir", "TOURVANE_MIGRATIONS_DIR", "", false,
          "folder of NNNN_name.sql files applied at start"},
         TV_STRING(migrationsDir)},
        {{"migration_pause_ms", "TOURVANE_MIGRATION_PAUSE_MS", "0", false,
          "pause before each migration file applied, in milliseconds (tests of a slow first start)"},
         TV_INT(migrationPauseMs)},
        {{"jwt_secret", "TOURVANE_JWT_SECRET", "", true,
          "HS256 signing secret of every token (at least 32 bytes)"},
         TV_STRING(jwtSecret)},
        {{"jwt_audience", "TOURVANE_JWT_AUDIENCE", "authenticated", false, "aud claim of access tokens"},
         TV_STRING(jwtAudience)},
        {{"access_token_seconds", "TOURVANE_ACCESS_TOKEN_SECONDS", "3600", false,
          "lifetime of an access token"},
         TV_INT(accessTokenSeconds)},
        {{"refresh_reuse_seconds", "TOURVANE_REFRESH_REUSE_SECONDS", "10", false,
          "grace period for a just-rotated refresh token"},
         TV_INT(refreshReuseSeconds)},
        {{"site_url", "TOURVANE_SITE_URL", "tourvane://localhost/", false,
          "base address for links in e-mails and default redirect"},
         TV_STRING(siteUrl)},
        {{"public_url", "TOURVANE_PUBLIC_URL", "http://127.0.0.1:54321", false,
          "address of this server used in e-mail links"},
         TV_STRING(publicUrl)},
        {{"product_site_url", "TOURVANE_PRODUCT_SITE_URL", "", false,
          "address of the public pages that mailed links open (advance form, venue confirmation)"},
         TV_STRING(productSiteUrl)},
        {{"public_pages_dir", "TOURVANE_PUBLIC_PAGES_DIR", "", false,
          "folder of a built front end served for every other GET (empty: none)"},
         TV_STRING(publicPagesDir)},
        {{"allowed_origins", "TOURVANE_ALLOWED_ORIGINS", "", false,
          "extra CORS origins and redirect targets, comma separated"},
         TV_LIST(allowedOrigins)},
        {{"email_confirm_required", "TOURVANE_EMAIL_CONFIRM_REQUIRED", "true", false,
          "new accounts must confirm their e-mail"},
         TV_BOOL(emailConfirmRequired)},
        {{"super_admin_emails", "TOURVANE_SUPER_ADMIN_EMAILS", "", false,
          "super administrator e-mails, comma separated"},
         TV_LIST(superAdminEmails)},
        {{"max_rows", "TOURVANE_MAX_ROWS", "0", false, "row cap of a read (0: none)"}, TV_INT(maxRows)},
        {{"db_schemas", "TOURVANE_DB_SCHEMAS", "public", false,
          "schemas the REST interface exposes, comma separated; the first is the default"},
         TV_LIST(dbSchemas)},
        {{"db_aggregates_enabled", "TOURVANE_DB_AGGREGATES_ENABLED", "false", false,
          "whether REST selects may aggregate rows (count(), sum(), avg(), min(), max())"},
         TV_BOOL(dbAggregatesEnabled)},
        {{"db_plan_enabled", "TOURVANE_DB_PLAN_ENABLED", "false", false,
          "whether REST requests may ask for their query plan (application/vnd.pgrst.plan)"},
         TV_BOOL(dbPlanEnabled)},
        {{"max_header_bytes", "TOURVANE_MAX_HEADER_BYTES", "1048576", false,
          "limit of request line plus headers"},
         TV_INT(maxHeaderBytes)},
        {{"max_body_bytes", "TOURVANE_MAX_BODY_BYTES", "16777216", false, "limit of a request body"},
         TV_INT(maxBodyBytes)},
        {{"header_read_seconds", "TOURVANE_HEADER_READ_SECONDS", "10", false,
          "time a new connection, or a next request once begun, has to send its header"},
         TV_INT(headerReadSeconds)},
        {{"body_idle_seconds", "TOURVANE_BODY_IDLE_SECONDS", "30", false,
          "longest pause while a request body arrives"},
         TV_INT(bodyIdleSeconds)},
        {{"body_read_seconds", "TOURVANE_BODY_READ_SECONDS", "900", false,
          "time a request body has to arrive whole; then the connection closes"},
         TV_INT(bodyReadSeconds)},
        {{"body_min_bytes_per_second", "TOURVANE_BODY_MIN_BYTES_PER_SECOND", "1024", false,
          "slowest average rate of a request body past its first body_idle_seconds (0: no floor); "
          "a slower one is dropped"},
         TV_INT(bodyMinBytesPerSecond)},
        {{"connections_per_client", "TOURVANE_CONNECTIONS_PER_CLIENT", "256", false,
          "open connections one client address may hold (0: no cap)"},
         TV_INT(connectionsPerClient)},
        {{"max_connections", "TOURVANE_MAX_CONNECTIONS", "4096", false,
          "connections of every protocol held at once; realtime sockets take at most three quarters"},
         TV_INT(maxConnections)},
        {{"body_memory_bytes", "TOURVANE_BODY_MEMORY_BYTES", "268435456", false,
          "memory the request bodies being read or handled may take together (0: no bound); beyond, 503"},
         TV_INT(bodyMemoryBytes)},
        {{"answer_memory_bytes", "TOURVANE_ANSWER_MEMORY_BYTES", "268435456", false,
          "memory answers waiting for slow readers may take together (0: no bound)"},
         TV_INT(answerMemoryBytes)},
        {{"resource_log_seconds", "TOURVANE_RESOURCE_LOG_SECONDS", "60", false,
          "seconds between two log lines of the resources held (when they changed)"},
         TV_INT(resourceLogSeconds)},
        {{"body_file_bytes", "TOURVANE_BODY_FILE_BYTES", "1048576", false,
          "upload bodies larger than this are written to a temporary file as they arrive, not held in "
          "memory"},
         TV_INT(bodyFileBytes)},
        {{"body_disk_bytes", "TOURVANE_BODY_DISK_BYTES", "4294967296", false,
          "disk the upload bodies in temporary files may take together (0: no bound); beyond, 503"},
         TV_INT(bodyDiskBytes)},
        {{"min_password_length", "TOURVANE_MIN_PASSWORD_LENGTH", "6", false, "shortest accepted password"},
         TV_INT(minPasswordLength)},
        {{"trusted_proxies", "TOURVANE_TRUSTED_PROXIES", "", false,
          "proxy addresses whose X-Forwarded-For names the client, comma separated"},
         TV_LIST(trustedProxies)},
        {{"rate_limit_window_seconds", "TOURVANE_RATE_LIMIT_WINDOW_SECONDS", "300", false,
          "window of the auth request budgets below"},
         TV_INT(rateLimitWindowSeconds)},
        {{"sign_in_per_client", "TOURVANE_SIGN_IN_PER_CLIENT", "30", false,
          "sign-in attempts per client address per window (0: no limit)"},
         TV_INT(signInPerClient)},
        {{"sign_in_failures_per_email", "TOURVANE_SIGN_IN_FAILURES_PER_EMAIL", "10", false,
          "failed sign-ins per e-mail address from one client address per window (0: no limit)"},
         TV_INT(signInFailuresPerEmail)},
        {{"sign_in_failures_per_account", "TOURVANE_SIGN_IN_FAILURES_PER_ACCOUNT", "100", false,
          "failed sign-ins per e-mail address from all client addresses per window; addresses the account "
          "is signed in from are not stopped (0: no limit)"},
         TV_INT(signInFailuresPerAccount)},
        {{"realtime_broadcast", "TOURVANE_REALTIME_BROADCAST", "false", false,
          "whether realtime subscribers may broadcast to a channel's other subscribers"},
         TV_BOOL(realtimeBroadcast)},
        {{"share_link_checks_per_client", "TOURVANE_SHARE_LINK_CHECKS_PER_CLIENT", "30", false,
          "share-link passwords checked per client address per window (0: no limit)"},
         TV_INT(shareLinkChecksPerClient)},
        {{"share_link_failures_per_link", "TOURVANE_SHARE_LINK_FAILURES_PER_LINK", "50", false,
          "wrong passwords per share link per window (0: no limit)"},
         TV_INT(shareLinkFailuresPerLink)},
        {{"share_link_failures_before_delay", "TOURVANE_SHARE_LINK_FAILURES_BEFORE_DELAY", "20", false,
          "wrong passwords of one share link from all client addresses per window before every further "
          "check from an address that guessed it wrong waits a delay doubling with each wrong password "
          "(0: no delay)"},
         TV_INT(shareLinkFailuresBeforeDelay)},
        {{"sign_up_per_client", "TOURVANE_SIGN_UP_PER_CLIENT", "30", false,
          "sign-ups per client address per window (0: no limit)"},
         TV_INT(signUpPerClient)},
        {{"emails_per_address", "TOURVANE_EMAILS_PER_ADDRESS", "3", false,
          "sign-up, recovery and resend mails per e-mail address per window (0: no limit)"},
         TV_INT(emailsPerAddress)},
        {{"email_requests_per_client", "TOURVANE_EMAIL_REQUESTS_PER_CLIENT", "30", false,
          "recovery and resend requests per client address per window (0: no limit)"},
         TV_INT(emailRequestsPerClient)},
        {{"auth_mail_recipient_hourly_limit", "TOURVANE_AUTH_MAIL_RECIPIENT_HOURLY_LIMIT", "5", false,
          "auth mails one e-mail address receives per hour, whoever asks; beyond it a request answers as "
          "one that was sent and changes nothing (0: no limit)"},
         TV_INT(authMailRecipientHourlyLimit)},
        {{"password_hash_concurrency", "TOURVANE_PASSWORD_HASH_CONCURRENCY", "4", false,
          "password hashes computed at once (64 MiB each)"},
         TV_INT(passwordHashConcurrency)},
        {{"password_hash_queue", "TOURVANE_PASSWORD_HASH_QUEUE", "16", false,
          "requests waiting for a password hash; more answer 429"},
         TV_INT(passwordHashQueue)},
        {{"password_checks_per_client", "TOURVANE_PASSWORD_CHECKS_PER_CLIENT", "5", false,
          "password checks one client address has hashing or waiting at once; more answer 429 (0: no share)"},
         TV_INT(passwordChecksPerClient)},
        {{"mail_hourly_limit", "TOURVANE_MAIL_HOURLY_LIMIT", "50", false,
          "mails one user may send through the functions per hour (0: no limit)"},
         TV_INT(mailHourlyLimit)},
        {{"mail_recipient_hourly_limit", "TOURVANE_MAIL_RECIPIENT_HOURLY_LIMIT", "20", false,
          "mails the functions of signed-in users send to one address per hour (0: no limit)"},
         TV_INT(mailRecipientHourlyLimit)},
        {{"anonymous_mail_client_hourly_limit", "TOURVANE_ANONYMOUS_MAIL_CLIENT_HOURLY_LIMIT", "5", false,
          "mails that calls without an account cause from one client address per hour (0: no limit)"},
         TV_INT(anonymousMailClientHourlyLimit)},
        {{"anonymous_mail_recipient_hourly_limit", "TOURVANE_ANONYMOUS_MAIL_RECIPIENT_HOURLY_LIMIT", "3",
          false, "mails that calls without an account cause to one address per hour (0: no limit)"},
         TV_INT(anonymousMailRecipientHourlyLimit)},
        {{"server_mail_hourly_limit", "TOURVANE_SERVER_MAIL_HOURLY_LIMIT", "2000", false,
          "mails (auth and functions) the server queues per hour in all (0: no bound)"},
         TV_INT(serverMailHourlyLimit)},
        {{"mail_client_hourly_limit", "TOURVANE_MAIL_CLIENT_HOURLY_LIMIT", "100", false,
          "mails (auth and functions) requests from one client address cause per hour (0: no bound)"},
         TV_INT(mailClientHourlyLimit)},
        {{"realtime_channel_units", "TOURVANE_REALTIME_CHANNEL_UNITS", "262144", false,
          "realtime channels and change bindings joined at once in all (a channel is 1 + its bindings)"},
         TV_INT(realtimeChannelUnits)},
        {{"realtime_channel_units_per_client", "TOURVANE_REALTIME_CHANNEL_UNITS_PER_CLIENT", "8192", false,
          "realtime channels and change bindings one client address holds at once"},
         TV_INT(realtimeChannelUnitsPerClient)},
        {{"deletion_log_keep_weeks", "TOURVANE_DELETION_LOG_KEEP_WEEKS", "8", false,
          "weeks the deletion log keeps a deletion: a device offline for longer synchronises in full"},
         TV_INT(deletionLogKeepWeeks)},
        {{"deletion_log_prune_seconds", "TOURVANE_DELETION_LOG_PRUNE_SECONDS", "3600", false,
          "seconds between two prunings of the deletion log"},
         TV_INT(deletionLogPruneSeconds)},
        {{"housekeeping_seconds", "TOURVANE_HOUSEKEEPING_SECONDS", "60", false,
          "seconds between two rounds that delete removed files' bytes and expired venue submissions"},
         TV_INT(housekeepingSeconds)},
        {{"venue_submission_keep_days", "TOURVANE_VENUE_SUBMISSION_KEEP_DAYS", "14", false,
          "days a venue submission waits for its e-mail confirmation before it is deleted"},
         TV_INT(venueSubmissionKeepDays)},
        {{"signed_url_max_seconds", "TOURVANE_SIGNED_URL_MAX_SECONDS", "604800", false,
          "longest lifetime of a signed storage link; longer requests get this one"},
         TV_INT(signedUrlMaxSeconds)},
        {{"advance_upload_max_files", "TOURVANE_ADVANCE_UPLOAD_MAX_FILES", "20", false,
          "files one advance form link may upload"},
         TV_INT(advanceUploadMaxFiles)},
        {{"advance_upload_max_bytes", "TOURVANE_ADVANCE_UPLOAD_MAX_BYTES", "104857600", false,
          "bytes one advance form link may upload in all"},
         TV_INT(advanceUploadMaxBytes)},
    };
    return list;
}

} // namespace

std::string superAdminList(const Settings& settings) {
    std::string list;
    for (const auto& email : settings.superAdminEmails) {
        std::string lower = email;
        // Going through unsigned char keeps std::tolower defined for bytes above 127, which a
        // signed char would pass as negative numbers.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        list += (list.empty() ? "" : ",") + lower;
    }
    return list;
}

// Cuts at commas, trims each piece and drops the empty ones, so "a, b,,c " gives {"a", "b", "c"}
// and both "" and " , " give an empty list. There is no quoting or escaping, so an item cannot
// itself contain a comma. Order and duplicates are kept.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        // Trimming has to come before the emptiness test; otherwise a piece of only spaces would
        // be stored as an item.
        item = trim(item);
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

// Copies the descriptive half of each binding, which lets callers list the settings without seeing
// the parsing functions. The copy is made once, on the first call, and the reference stays valid
// for the life of the program.
const std::vector<SettingInfo>& catalogue() {
    static const std::vector<SettingInfo> infos = [] {
        std::vector<SettingInfo> out;
        for (const auto& b : bindings())
            out.push_back(b.info);
        return out;
    }();
    return infos;
}

// Merges defaults, file and environment in rising precedence and stops at the first problem. With
// no file and an empty environment the result is the plain defaults, which pass the checks below.
// The environment arrives as a parameter, so a caller can pass any map in place of
// processEnvironment's result.
std::variant<Settings, LoadError> load(const std::optional<std::string>& file,
                                       const std::map<std::string, std::string>& environment) {
    // Holds the defaults from the member initialisers, and a setting named by neither source keeps
    // them. On an error the half-filled record is dropped, so a partly applied value never reaches
    // the caller.
    Settings settings;
    // Sets one value from the file. Matching is case-sensitive and accepts either name of a
    // setting, so "port = 8080" and "TOURVANE_PORT = 8080" do the same. A name that matches no
    // binding is an error, so a misspelt line cannot go unnoticed. The messages name the setting
    // and the origin but not the value, which may be a secret.
    auto applyValue = [&](const std::string& key, const std::string& value,
                          const std::string& origin) -> std::optional<LoadError> {
        for (const auto& b : bindings()) {
            if (b.info.key == key || b.info.env == key) {
                if (!b.apply(settings, value))
                    return LoadError{"bad value for " + b.info.key + " in " + origin};
                return std::nullopt;
            }
        }
        return LoadError{"unknown setting " + key + " in " + origin};
    };
    // Without a file name this step is skipped, but a name that was given and cannot be opened is
    // an error instead of a silent fall back to the defaults.
    if (file) {
        std::ifstream in(*file);
        if (!in)
            return LoadError{"cannot read settings file " + *file};
        std::string line;
        // Counts every line read, blank lines and comments included, so the number in an error
        // matches what an editor shows.
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            line = trim(line);
            // A # starts a comment only as the first non-space character. In "port = 80 # web" the
            // value is "80 # web", which then fails to parse as a number.
            if (line.empty() || line[0] == '#')
                continue;
            // Splits at the first equals sign only, so a value may contain more of them: "db_uri =
            // host=a dbname=b" yields the value "host=a dbname=b".
            auto eq = line.find('=');
            if (eq == std::string::npos)
                return LoadError{"line " + std::to_string(number) + " of " + *file + " is not key = value"};
            // Lines take effect in file order, so the last of several lines for one setting wins.
            // A value that does not parse ends the load here, even if the environment would have
            // replaced it.
            if (auto err = applyValue(trim(line.substr(0, eq)), trim(line.substr(eq + 1)), *file))
                return *err;
        }
    }
    // Runs after the file so that the environment wins. It walks the table, not the map, so an
    // unknown TOURVANE_ name in the environment is ignored, unlike an unknown key in the file.
    for (const auto& b : bindings()) {
        auto it = environment.find(b.info.env);
        if (it != environment.end()) {
            // The value is used exactly as the environment holds it, without the trimming a file
            // line gets. A variable that is present but empty still counts: it clears a string or
            // a list, and is a bad value for a number or a flag.
            if (!b.apply(settings, it->second))
                return LoadError{"bad value for " + b.info.env + " in the environment"};
        }
    }
    // Range checks wait until both sources are merged, so port = 0 in the file passes when the
    // environment supplies 8080. The valid range is 1 to 65535.
    if (settings.port <= 0 || settings.port > 65535)
        return LoadError{"port out of range"};
    if (settings.threads <= 0 || settings.dbPoolSize <= 0)
        return LoadError{"threads and db_pool_size must be positive"};
    // Zero is allowed for the budgets because it has a meaning there: by the table's descriptions
    // it switches the mail limits and the per-client share of password checks off. The window and
    // the hash concurrency have no such reading and must be at least 1.
    if (settings.rateLimitWindowSeconds <= 0 || settings.passwordHashConcurrency <= 0 ||
        settings.passwordHashQueue < 0 || settings.mailHourlyLimit < 0 ||
        settings.passwordChecksPerClient < 0 || settings.serverMailHourlyLimit < 0 ||
        settings.mailClientHourlyLimit < 0)
        return LoadError{"rate_limit_window_seconds and password_hash_concurrency must be positive, "
                         "password_hash_queue, password_checks_per_client, mail_hourly_limit, "
                         "server_mail_hourly_limit and mail_client_hourly_limit not negative"};
    if (settings.realtimeChannelUnits <= 0 || settings.realtimeChannelUnitsPerClient <= 0)
        return LoadError{"realtime_channel_units and realtime_channel_units_per_client must be positive"};
    // Zero switches off the rate floor and the per-client connection cap, while the time limits
    // have no "off" value. The table gives realtime sockets at most three quarters of the
    // connections: with the minimum of 4 that is 3, which leaves one for other requests.
    if (settings.headerReadSeconds <= 0 || settings.bodyIdleSeconds <= 0 || settings.bodyReadSeconds <= 0 ||
        settings.bodyMinBytesPerSecond < 0 || settings.connectionsPerClient < 0 ||
        settings.maxConnections < 4 || settings.resourceLogSeconds <= 0)
        return LoadError{"header_read_seconds, body_idle_seconds and body_read_seconds must be positive, "
                         "body_min_bytes_per_second and connections_per_client not negative, max_connections "
                         "at least 4, resource_log_seconds positive"};
    if (settings.deletionLogKeepWeeks <= 0 || settings.deletionLogPruneSeconds <= 0)
        return LoadError{"deletion_log_keep_weeks and deletion_log_prune_seconds must be positive"};
    if (settings.housekeepingSeconds <= 0 || settings.venueSubmissionKeepDays <= 0)
        return LoadError{"housekeeping_seconds and venue_submission_keep_days must be positive"};
    // Reached when the value holds no usable name, such as an empty text or just commas, because
    // splitList drops empty items. The first schema serves as the default, so at least one is
    // needed.
    if (settings.dbSchemas.empty())
        return LoadError{"db_schemas names no schema"};
    // The link lifetime and the upload byte limit are signed 64-bit fields, so a negative number
    // parses successfully and has to be caught here. Zero is accepted for the two upload limits
    // but not for the lifetime.
    if (settings.signedUrlMaxSeconds <= 0 || settings.advanceUploadMaxFiles < 0 ||
        settings.advanceUploadMaxBytes < 0)
        return LoadError{"signed_url_max_seconds must be positive, advance_upload_max_files and "
                         "advance_upload_max_bytes not negative"};
    return settings;
}

// Collects the variables whose names begin with TOURVANE_ into the map that load expects. The rest
// of the environment is left out.
std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> out;
    // The array ends with a null pointer. The pointer to the array itself is tested as well,
    // because it can be null when the environment has been cleared.
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        // rfind with position 0 can match only at the start, which makes it a prefix test. The
        // name ends at the first equals sign, so "TOURVANE_DB_URI=host=a" keeps "host=a" as its
        // value. If a name occurs twice, the later entry wins.
        if (eq != std::string::npos && entry.rfind("TOURVANE_", 0) == 0)
            out[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return out;
}

// Writes one line per binding in table order, using the file keys. The lines have the form load
// reads, but a masked secret would be read back as the literal text "<set>", so the output does
// not replace a settings file.
std::string dump(const Settings& settings) {
    std::string out;
    for (const auto& b : bindings()) {
        std::string value = b.show(settings);
        // Only a secret that has a value is masked. An empty one prints as empty, which lets a
        // reader tell a missing secret from a configured one without seeing it.
        if (b.info.secret && !value.empty())
            value = "<set>";
        out += b.info.key + " = " + value + "\n";
    }
    return out;
}

} // namespace tv::config
