/*
 * Issues and revokes a user's secret feed links and serves the calendar behind them. Issuing
 * stores a digest of a random token; serving digests the token in the path again, finds the owner
 * by it, reads the owner's dates and events under the owner's own role and has them written as an
 * iCalendar document. The digest has to be computed the same way on both sides. No state is kept
 * between requests but the database rows.
 */
#include "functions/builtin/CalendarFeed.h"

#include <chrono>
#include <ctime>
#include <regex>

#include "auth/Passwords.h"
#include "functions/builtin/Builtins.h"
#include "functions/builtin/CalendarDocument.h"
#include "log/Events.h"
#include "storage/CallerScope.h"

namespace tv::functions {

using nlohmann::json;

namespace {

// A new feed link of the caller; with {revoke: true} instead every earlier
// link of the caller stops working (a password change and a global sign-out
// do the same) and no new one is made.
FunctionOutcome issueToken(const FunctionCall& call, db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    // A body that is not an object is taken as a request for a new link.
    if (call.body.is_object() && call.body.value("revoke", false) == true) {
        auto removed =
            serviceQuery(pool, {{"DELETE FROM public.calendar_feed_tokens WHERE user_id = $1 RETURNING id",
                                 {call.caller.subject()}}});
        log::line("Calendar", "feed links revoked for user " + call.caller.subject());
        // RETURNING gives one row per deleted link, so this is their number, 0 when the caller had
        // none.
        return json{{"revoked", removed.front().rows()}};
    }
    const auto token = auth::randomToken(); // 256 random bits, URL-safe
    // Only the digest is stored and only the user id is logged, so the token can be handed out
    // just this once. The insert removes nothing: links made earlier keep working beside the new
    // one.
    serviceQuery(pool, {{"INSERT INTO public.calendar_feed_tokens (id, user_id, created_by, token_sha256) "
                         "VALUES ($1, $2, $2, $3)",
                         {auth::randomUuid(), call.caller.subject(), calendarTokenDigest(token)}}});
    log::line("Calendar", "feed link issued for user " + call.caller.subject());
    return json{{"token", token}};
}

std::string utcStamp() {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    // A stamp such as 20250101T000000Z has 16 characters, plus the terminator.
    char text[17];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Skips empty parts together with their separator: "Leeds" and "GB" give "Leeds, GB", an empty
// city and "GB" give just "GB".
std::string joinPresent(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const auto& part : parts) {
        if (part.empty())
            continue;
        if (!out.empty())
            out += separator;
        out += part;
    }
    return out;
}

// Wrong method, malformed name, unknown token and banned owner all get this same answer, so it
// does not tell which of them applied.
http::Response notFound() {
    http::Response r;
    r.status = 404;
    r.body = "Not found\n";
    r.set("Content-Type", "text/plain; charset=utf-8");
    return r;
}

// The owner's tour dates (tours neither binned nor archived) and personal
// events, read in the owner's role so that exactly what they may see goes out.
std::vector<CalendarEvent> ownerEvents(const std::string& ownerId, const config::Settings& settings,
                                       db::Pool& pool) {
    // Read as the service role, before the role is switched, because the claims below need the
    // address. Comparing the id as text lets an ill-formed id match nothing instead of failing a
    // cast. An owner who is gone yields an empty list, not an error.
    auto owner = serviceQuery(pool, {{"SELECT lower(email) FROM auth.users WHERE id::text = $1", {ownerId}}});
    if (owner.front().rows() != 1)
        return {};
    const json claims = {{"sub", ownerId}, {"role", "authenticated"}, {"email", owner.front().text(0, 0)}};
    // The order matters: the first statement sets role and claims, with true limiting them to the
    // transaction, and the reads after it must run in that same transaction. The tour query names
    // no user at all, so what it returns is bounded only by the role and claims; without them it
    // would not be limited to this owner. The personal events are filtered by user id as well.
    const std::vector<db::Statement> statements = {
        {"SELECT set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true), "
         "set_config('request.jwt.claim.sub', $2, true), set_config('request.jwt.claim.role', "
         "'authenticated', true), "
         "set_config('tourvane.super_admin_emails', $3, true)",
         {claims.dump(), ownerId, config::superAdminList(settings)}},
        {"SELECT d.id, d.date, coalesce(nullif(btrim(d.name), ''), d.venue_name, ''), "
         "coalesce(nullif(btrim(d.city), ''), d.venue_city, ''), coalesce(nullif(btrim(d.country), ''), "
         "d.venue_country, ''), coalesce(a.name, nullif(btrim(t.artist_name), ''), 'Unknown'), "
         "coalesce(t.name, '') "
         "FROM public.tour_dates d JOIN public.tours t ON t.id = d.tour_id "
         "LEFT JOIN public.artists a ON a.id = t.artist_id "
         "WHERE t.deleted_at IS NULL AND coalesce(t.status, '') NOT IN ('deleted', 'archived') "
         "ORDER BY d.date, d.id",
         {}},
        // All-day events are stored as the owner's local midnights; the nearest
        // UTC midnight is that local day for every zone from -12 h to +12 h.
        {"SELECT id, coalesce(title, ''), coalesce(all_day, true), "
         "to_char((starts_at AT TIME ZONE 'UTC') + interval '12 hours', 'YYYY-MM-DD'), "
         "to_char((ends_at AT TIME ZONE 'UTC') + interval '12 hours', 'YYYY-MM-DD'), "
         "to_char(starts_at AT TIME ZONE 'UTC', 'YYYYMMDD\"T\"HH24MISS\"Z\"'), "
         "to_char(ends_at AT TIME ZONE 'UTC', 'YYYYMMDD\"T\"HH24MISS\"Z\"'), coalesce(location, ''), "
         "coalesce(notes, '') FROM public.personal_events WHERE user_id = $1 AND starts_at IS NOT NULL "
         "ORDER BY starts_at, id",
         {ownerId}},
    };
    auto outcome = storage::runAsService(pool, statements);
    // The exception ends in the 500 answer of serveCalendarFeed.
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    std::vector<CalendarEvent> events;
    // Results follow the order of the statements; index 0 belongs to the set_config call, so
    // adding a statement shifts these indexes.
    const auto& dates = results[1];
    for (int row = 0; row < dates.rows(); ++row) {
        CalendarEvent e;
        e.uid = dates.text(row, 0) + "@tourvane";
        e.firstDay = dates.text(row, 1);
        const auto title = dates.text(row, 2);
        // A date without a name or venue still gets a readable title, such as "Artist · TBC".
        e.summary = joinPresent({dates.text(row, 5), title.empty() ? std::string("TBC") : title}, " · ");
        e.location = joinPresent({dates.text(row, 3), dates.text(row, 4)}, ", ");
        e.description = joinPresent({dates.text(row, 6).empty() ? "" : "Tour: " + dates.text(row, 6)}, "");
        events.push_back(std::move(e));
    }
    const auto& personal = results[2];
    for (int row = 0; row < personal.rows(); ++row) {
        CalendarEvent e;
        e.uid = personal.text(row, 0) + "@tourvane";
        e.summary = personal.text(row, 1);
        // Postgres writes true as "t". A whole-day event leaves startsAt empty, which is what
        // makes the writer use the days. Local midnight of 3 March at UTC+2 is stored as 2 March
        // 22:00 UTC; the 12 hours added in the query make it 3 March 10:00, hence the right day.
        if (personal.text(row, 2) == "t") {
            e.firstDay = personal.text(row, 3);
            e.dayAfterLast = personal.text(row, 4);
        } else {
            e.startsAt = personal.text(row, 5);
            e.endsAt = personal.text(row, 6);
        }
        e.location = personal.text(row, 7);
        e.description = personal.text(row, 8);
        events.push_back(std::move(e));
    }
    return events;
}

} // namespace

// Unsalted on purpose of lookup: the same token must give the same digest for the equality test in
// the feed query. Changing the function would stop the links already stored from working.
std::string calendarTokenDigest(const std::string& token) {
    return auth::sha256Hex(token);
}

void registerCalendarFunctions(Registry& registry, const config::Settings&, db::Pool& pool) {
    // The handler keeps a reference to the pool, which must outlive the registry's use of it.
    registry.add("calendar-feed-token", [&](const FunctionCall& call) { return issueToken(call, pool); });
}

http::Response serveCalendarFeed(const http::Request& request, const std::string& subPath,
                                 const config::Settings& settings, db::Pool& pool) {
    static const std::regex form(R"(^([A-Za-z0-9_-]{16,128})\.ics$)");
    std::smatch m;
    // Names of another shape are refused before the database is asked.
    if ((request.method != "GET" && request.method != "HEAD") || !std::regex_match(subPath, m, form))
        return notFound();
    // Failures are answered here: the router would log the path, and the path holds the token.
    try {
        auto owner =
            // A banned account's links answer nothing, also between the ban and its links' removal.
            serviceQuery(
                pool, {{"SELECT f.user_id FROM public.calendar_feed_tokens f "
                        "JOIN auth.users u ON u.id::text = f.user_id "
                        "WHERE f.token_sha256 = $1 AND (u.banned_until IS NULL OR u.banned_until <= now())",
                        {calendarTokenDigest(m[1].str())}}});
        if (owner.front().rows() != 1)
            return notFound();
        // An owner without events gets a valid, empty calendar with status 200.
        const auto events = ownerEvents(owner.front().text(0, 0), settings, pool);
        http::Response r;
        r.body = writeCalendarDocument("Tourvane", events, utcStamp());
        r.set("Content-Type", "text/calendar; charset=utf-8");
        // Shared caches must not keep the feed; a client may reuse its copy for 300 seconds, so a
        // change or a revoked link can take that long to show there.
        r.set("Cache-Control", "private, max-age=300");
        // HEAD does the full work first, so it meets the same failures and gets the same headers
        // set here as GET.
        if (request.method == "HEAD")
            r.body.clear();
        return r;
    } catch (const std::exception& e) {
        // The log gets the error text, not the path, and the client gets neither.
        log::line("Calendar", std::string("feed failed: ") + e.what());
        http::Response r;
        r.status = 500;
        r.body = "Calendar unavailable\n";
        r.set("Content-Type", "text/plain; charset=utf-8");
        return r;
    }
}

} // namespace tv::functions
