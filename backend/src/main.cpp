// tourvane-backend: the hosted backend server.
//   tourvane-backend serve [--settings FILE]
//   tourvane-backend migrate [--settings FILE]
//   tourvane-backend mint-key anon|service_role [--settings FILE]
//   tourvane-backend print-settings [--settings FILE]
#include <malloc.h>
#include <sodium.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "auth/AuthApi.h"
#include "config/Settings.h"
#include "db/Migrations.h"
#include "db/Pool.h"
#include "db/SchemaCache.h"
#include "functions/FunctionsApi.h"
#include "functions/builtin/Builtins.h"
#include "functions/builtin/CalendarFeed.h"
#include "functions/builtin/BudgetShare.h"
#include "functions/builtin/DaySheetShare.h"
#include "http/PublicPages.h"
#include "http/Router.h"
#include "http/Server.h"
#include "identity/ApiKeys.h"
#include "log/Events.h"
#include "mail/MailDelivery.h"
#include "realtime/Hub.h"
#include "rest/RestApi.h"
#include "storage/DeletionLogPruner.h"
#include "storage/Housekeeping.h"
#include "storage/StorageApi.h"

namespace {

int usage() {
    std::cerr << "usage: tourvane-backend serve|migrate|print-settings [--settings FILE]\n"
                 "       tourvane-backend mint-key anon|service_role [--settings FILE]\n";
    return 2;
}

std::optional<tv::config::Settings> loadSettings(const std::optional<std::string>& file) {
    auto loaded = tv::config::load(file, tv::config::processEnvironment());
    if (auto* e = std::get_if<tv::config::LoadError>(&loaded)) {
        tv::log::server("settings: " + e->message);
        return std::nullopt;
    }
    return std::get<tv::config::Settings>(loaded);
}

// Where stored objects live: TOURVANE_STORAGE_DIR, else "storage" beside the
// settings file (.local/backend/storage for the local backend).
tv::storage::StorageSettings storageSettings(const std::optional<std::string>& settingsFile,
                                             const std::map<std::string, std::string>& environment) {
    tv::storage::StorageSettings out;
    if (auto it = environment.find("TOURVANE_STORAGE_DIR"); it != environment.end() && !it->second.empty())
        out.dataDir = it->second;
    else if (settingsFile)
        out.dataDir = (std::filesystem::absolute(*settingsFile).parent_path() / "storage").string();
    else
        out.dataDir = std::filesystem::absolute("storage").string();
    if (auto it = environment.find("TOURVANE_STORAGE_MAX_OBJECT_BYTES");
        it != environment.end() && !it->second.empty())
        out.maxObjectBytes = std::stoull(it->second);
    return out;
}

int serve(const tv::config::Settings& settings, const std::optional<std::string>& settingsFile) {
    // Answers of a thousand rows are megabytes, copied a few times on their
    // way out. The C library would map fresh pages for each copy and give them
    // back afterwards, so every such request paid for faulting them in again;
    // kept, the next request reuses them.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    // Each connection has a thread of its own; unbounded, the C library would
    // give most of them an arena of their own, each keeping what it trims at.
    mallopt(M_ARENA_MAX, 8);
    if (settings.jwtSecret.size() < 32) {
        tv::log::server("settings: jwt_secret must be set and at least 32 bytes long");
        return 1;
    }
    if (settings.dbUri.empty()) {
        tv::log::server("settings: db_uri must be set");
        return 1;
    }
    if (!settings.migrationsDir.empty()) {
        const auto& admin = settings.dbAdminUri.empty() ? settings.dbUri : settings.dbAdminUri;
        if (auto failure =
                tv::db::applyMigrations(admin, settings.migrationsDir, settings.migrationPauseMs)) {
            tv::log::migrations("failed: " + *failure);
            return 1;
        }
    }
    tv::db::Pool pool(settings.dbUri, settings.dbPoolSize);
    tv::db::SchemaCache schema;
    if (auto failure = schema.load(settings.dbUri, settings.dbSchemas)) {
        tv::log::database("schema cache load failed: " + *failure);
        return 1;
    }
    tv::log::database("schema cache: " + std::to_string(schema.tableCount()) + " tables, " +
                      std::to_string(schema.functionCount()) + " functions");

    // Every resource a client can make the server keep is admitted through one ledger.
    tv::limits::ServerLimits limits(settings);
    // Every password hash of the server (sign-ins, share links) is admitted there and waits for a turn here.
    tv::auth::HashGate hashGate(settings.passwordHashConcurrency, settings.passwordHashQueue, limits.ledger,
                                limits.passwordChecks);
    tv::auth::AuthApi auth(settings, pool, hashGate, limits);
    tv::rest::RestApi rest(settings, pool, schema);
    tv::http::Router router(settings);
    router.mount("/auth/v1",
                 [&](const tv::http::Request& r, const std::string& sub) { return auth.handle(r, sub); });
    router.mount("/rest/v1",
                 [&](const tv::http::Request& r, const std::string& sub) { return rest.handle(r, sub); });

    const auto environment = tv::config::processEnvironment();
    const auto storageConfig = storageSettings(settingsFile, environment);
    tv::storage::StorageApi storage(settings, storageConfig, pool);
    if (auto problem = storage.prepare()) {
        tv::log::line("Storage", "cannot use the data folder: " + *problem);
        return 1;
    }
    router.mount("/storage/v1",
                 [&](const tv::http::Request& r, const std::string& sub) { return storage.handle(r, sub); });
    const auto providers = tv::functions::ProviderSettings::fromEnvironment(environment);
    tv::functions::Registry functions;
    functions.admitThrough(limits);
    tv::functions::registerBuiltinFunctions(functions, settings, pool, providers);
    tv::functions::registerDocumentFunctions(functions, settings, pool, providers, storageConfig.dataDir);
    tv::functions::registerCalendarFunctions(functions, settings, pool);
    tv::functions::registerDaySheetShareFunctions(functions, settings, pool, hashGate);
    tv::functions::registerBudgetShareFunctions(functions, settings, pool, hashGate);
    tv::functions::registerAssistantFunctions(functions, settings, pool, providers, storageConfig.dataDir);
    tv::functions::registerAdvanceFunctions(functions, settings, pool, providers, storageConfig.dataDir);
    tv::functions::registerMailThreadFunctions(functions, settings, pool, providers, storageConfig.dataDir);
    tv::functions::registerFileFunctions(functions, settings, storage);
    tv::functions::registerImageFunctions(functions, settings, providers, storage);
    tv::functions::FunctionsApi functionsApi(settings, functions, pool);
    router.mount("/functions/v1", [&](const tv::http::Request& r, const std::string& sub) {
        return functionsApi.handle(r, sub);
    });
    // Calendar apps fetch a user's private feed by its link token, without a key.
    router.mount("/calendar/", [&](const tv::http::Request& r, const std::string& sub) {
        return tv::functions::serveCalendarFeed(r, sub, settings, pool);
    });
    // People without an account open a shared day sheet by its link token.
    router.mount("/share/day-sheet/", [&](const tv::http::Request& r, const std::string& sub) {
        return tv::functions::serveDaySheetShare(r, sub, {settings, pool, hashGate});
    });
    // ... and a shared budget.
    router.mount("/share/budget/", [&](const tv::http::Request& r, const std::string& sub) {
        return tv::functions::serveBudgetShare(r, sub, {settings, pool, hashGate});
    });
    // The built front end's public pages (and, with them, the rest of the front end) at this address.
    router.fallback([&settings](const tv::http::Request& r) {
        return tv::http::servePublicPage(r, settings.publicPagesDir);
    });
    // Realtime joins its connections at the listener (WebSocket upgrade), not at the router.
    tv::realtime::Hub realtime(settings, pool, limits);
    // Every mail waits in the outbox; with an SMTP server set it is delivered from there.
    tv::mail::MailDelivery mail(tv::mail::deliverySettingsFromEnvironment(environment), pool,
                                tv::storage::BlobStore(storageConfig.dataDir));

    tv::storage::DeletionLogPruner deletionLog(settings, pool);
    tv::storage::Housekeeping housekeeping(settings, pool, tv::storage::BlobStore(storageConfig.dataDir));

    tv::http::Server server(settings, router, limits);
    server.onUpgrade({&tv::realtime::Hub::isRealtimeUpgrade,
                      [&](boost::asio::ip::tcp::socket socket, tv::http::Server::UpgradeRequest request,
                          tv::http::Server::UpgradeHolds holds) {
                          realtime.accept(std::move(socket), std::move(request), holds.client,
                                          std::move(holds.places));
                      }});
    // Requests to the keyed interfaces are answered before their bodies are
    // read unless they carry one of the project's keys: the interface's own
    // answer to a missing or invalid key, given for the request's head.
    server.checkBeforeBody([&](const tv::http::Request& head) -> std::optional<tv::http::Response> {
        for (const char* keyed : {"/auth/v1/", "/rest/v1/", "/storage/v1/", "/functions/v1/"})
            if (head.path.rfind(keyed, 0) == 0 && !tv::identity::carriesProjectKey(head, settings))
                return router.dispatch(head);
        return std::nullopt;
    });
    // Uploads may be larger than other requests; multipart framing adds a little.
    server.allowLargerBodies("/storage/v1/", storageConfig.maxObjectBytes + 1024 * 1024);
    // A promoter's file for the advance form: up to 25 MB.
    server.allowLargerBodies("/functions/v1/upload-advance-attachment", 26 * 1024 * 1024);
    // Large uploads are written to unnamed files beside the stored objects as they arrive.
    server.keepLargeBodiesIn(storageConfig.dataDir + "/.tmp");
    if (!server.listen())
        return 1;
    realtime.start();
    mail.start();
    deletionLog.start();
    housekeeping.start();
    server.run();
    realtime.stop();
    mail.stop();
    deletionLog.stop();
    housekeeping.stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) {
        tv::log::server("libsodium failed to initialise");
        return 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::string> settingsFile;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--settings" && i + 1 < args.size())
            settingsFile = args[++i];
        else
            positional.push_back(args[i]);
    }
    if (positional.empty())
        return usage();
    auto settings = loadSettings(settingsFile);
    if (!settings)
        return 1;
    const auto& command = positional[0];
    if (command == "serve")
        return serve(*settings, settingsFile);
    if (command == "print-settings") {
        std::cout << tv::config::dump(*settings);
        return 0;
    }
    if (command == "migrate") {
        const auto& admin = settings->dbAdminUri.empty() ? settings->dbUri : settings->dbAdminUri;
        if (auto failure =
                tv::db::applyMigrations(admin, settings->migrationsDir, settings->migrationPauseMs)) {
            tv::log::migrations("failed: " + *failure);
            return 1;
        }
        return 0;
    }
    if (command == "mint-key") {
        if (positional.size() != 2 || (positional[1] != "anon" && positional[1] != "service_role"))
            return usage();
        if (settings->jwtSecret.size() < 32) {
            tv::log::server("settings: jwt_secret must be set and at least 32 bytes long");
            return 1;
        }
        std::cout << tv::identity::mintKey(positional[1], settings->jwtSecret) << "\n";
        return 0;
    }
    return usage();
}
