// The venue directory's functions:
// - venue-lookup {venue_name, city, country, skip_cache, type}: a place's
//   details from the shared cache (global_venue_details), else from the
//   places provider, whose answer is cached for everyone;
// - save-venue-to-cache {venue_name, city, country, address, phone, website}:
//   a super administrator's details of a venue into that cache. The cache
//   answers every tenant's lookups, so nobody else changes it: its entries
//   come from the provider's answers or from super administrators;
// - venue-fetch-nearby {venue_id}: amenities around a directory record from
//   the places provider. A record never fetched may be fetched by any
//   signed-in user; later refreshes only by super administrators, at most
//   once in 24 hours. Places users added stay;
// - send-venue-submission-verification {submission_id}: the confirmation
//   mail of a public submission, to the address stored with it, once, within
//   the mail budgets (the anonymous ones for a caller without account). The
//   mailed link carries a secret that only the mail holds (the database keeps
//   its SHA-256).
// Callers and records are checked before any provider is asked. The places
// provider's contract is in backend/README.md.
#include <sodium.h>

#include <cstdlib>

#include "functions/builtin/Builtins.h"
#include "functions/builtin/OutgoingMail.h"
#include "log/Events.h"

namespace tv::functions {

using nlohmann::json;

namespace {

// Used twice: as the categories asked of the provider and as the filter on its answer, so a change
// here affects both.
const char* const kNearbyCategories[] = {"food", "coffee",   "grocery",    "pharmacy", "parking",
                                         "atm",  "hospital", "music_shop", "laundry",  "train_station"};

// Cuts surrounding whitespace and treats a blank field as absent: "  Blue Note " gives "Blue
// Note", "   " gives nothing.
std::optional<std::string> optionalText(const json& body, const char* key) {
    auto text = textField(body, key);
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::nullopt;
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// A provider's value as text for a statement parameter (numbers as written).
db::Param paramOf(const json& value) {
    // An empty string becomes SQL NULL, so a detail the provider left blank is stored like one it
    // left out.
    if (value.is_string() && !value.get<std::string>().empty())
        return value.get<std::string>();
    if (value.is_number())
        return value.dump();
    return std::nullopt;
}

json jsonOfText(const std::optional<std::string>& text) {
    return text ? json(*text) : json(nullptr);
}

// Turns a column read as ::text back into a JSON number: "48.2082" gives 48.2082. Parsing runs
// with exceptions off, so text that is not JSON, such as numeric's "NaN", fails the is_number test
// and comes out as null.
json numberOfText(const std::optional<std::string>& text) {
    if (!text)
        return nullptr;
    auto parsed = json::parse(*text, nullptr, false);
    return parsed.is_number() ? parsed : json(nullptr);
}

// Maps each failed exchange to 502 and keeps the provider's own status in the message: a 429 from
// the provider must not look like this server's own 429. Status 0 stands for no HTTP answer at
// all.
FunctionFailure providerTrouble(const ProviderReply& reply) {
    if (reply.status == 0)
        return {502, "The places provider did not answer: " + reply.error};
    return {502, "The places provider failed (status " + std::to_string(reply.status) + ")"};
}

// The conflict target of both upserts. PostgreSQL accepts it only if a unique index covers these
// same expressions, so a change here needs a matching index and a matching WHERE clause in
// lookupVenue. "Blue Note" and "blue note " in one city share a row; coalesce gives a missing
// country the value '', because a unique index by default lets NULLs repeat.
constexpr const char* kCacheKey =
    "lower(btrim(venue_name)), lower(btrim(city)), coalesce(upper(btrim(country)), ''), "
    "place_type";

// ---------------------------------------------------------------- venue-lookup
FunctionOutcome lookupVenue(const FunctionCall& call, db::Pool& pool, const ProviderSettings& providers) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto name = optionalText(call.body, "venue_name");
    if (!name)
        return FunctionFailure{400, "venue_name is required"};
    const std::string city = optionalText(call.body, "city").value_or("");
    const std::string country = optionalText(call.body, "country").value_or("");
    // Each value other than "lodging" counts as "venue", the place type saveVenueToCache writes,
    // so a call without a type finds the administrators' entries.
    const std::string type = textField(call.body, "type") == "lodging" ? "lodging" : "venue";
    const bool skipCache = call.body.is_object() && call.body.value("skip_cache", false) == true;

    if (!skipCache) {
        // Compares with the expressions of kCacheKey, so that this finds the row an upsert would
        // update. The parameters need no btrim, since optionalText has trimmed them.
        auto cached = serviceQuery(
            pool, {{"SELECT google_place_id, address, phone, website, google_maps_url, latitude::text, "
                    "longitude::text, coalesce(source, 'user') FROM public.global_venue_details "
                    "WHERE lower(btrim(venue_name)) = lower($1) AND lower(btrim(city)) = lower($2) "
                    "AND coalesce(upper(btrim(country)), '') = upper($3) AND place_type = $4 LIMIT 1",
                    {*name, city, country, type}}});
        const auto& r = cached.front();
        if (r.rows() == 1) {
            return json{{"google_place_id", jsonOfText(r.optText(0, 0))},
                        {"address", jsonOfText(r.optText(0, 1))},
                        {"phone", jsonOfText(r.optText(0, 2))},
                        {"website", jsonOfText(r.optText(0, 3))},
                        {"google_maps_url", jsonOfText(r.optText(0, 4))},
                        {"latitude", numberOfText(r.optText(0, 5))},
                        {"longitude", numberOfText(r.optText(0, 6))},
                        {"cached", true},
                        {"source", r.text(0, 7)}};
        }
    }

    // Resolved after the cache, so a cached place is answered even where no places provider is
    // configured.
    auto endpoint = providers.require(ProviderKind::Places);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
        return FunctionFailure{503, missing->message};
    auto reply = postJson(std::get<ProviderEndpoint>(endpoint), "/v1/places/find",
                          {{"name", *name}, {"city", city}, {"country", country}, {"type", type}});
    if (reply.status != 200)
        return providerTrouble(reply);
    const json place = reply.body.is_object() ? reply.body.value("place", json()) : json();
    // A 200 without a place object is reported as a normal outcome holding an error object, not as
    // a FunctionFailure. Nothing is cached, so the same lookup asks the provider again next time.
    if (!place.is_object()) {
        return json{{"error",
                     {{"message", "No place found for " + *name + (city.empty() ? "" : ", " + city)},
                      {"debug", {{"provider_status", reply.status}}}}}};
    }
    const json answer = {{"google_place_id", place.value("place_id", json())},
                         {"address", place.value("address", json())},
                         {"phone", place.value("phone", json())},
                         {"website", place.value("website", json())},
                         {"google_maps_url", place.value("maps_url", json())},
                         {"latitude", place.value("latitude", json())},
                         {"longitude", place.value("longitude", json())}};
    // Details users entered win over the provider's.
    serviceQuery(
        pool,
        {{std::string("INSERT INTO public.global_venue_details (id, venue_name, city, country, place_type, "
                      "google_place_id, address, phone, website, google_maps_url, latitude, longitude, "
                      "source, created_by) VALUES (gen_random_uuid()::text, $1, $2, nullif($3, ''), $4, $5, "
                      "$6, $7, $8, $9, $10::numeric, $11::numeric, 'google', $12) ON CONFLICT (") +
              kCacheKey +
              ") DO UPDATE SET google_place_id = EXCLUDED.google_place_id, address = EXCLUDED.address, "
              "phone = EXCLUDED.phone, website = EXCLUDED.website, google_maps_url = "
              "EXCLUDED.google_maps_url, latitude = EXCLUDED.latitude, longitude = EXCLUDED.longitude, "
              "source = 'google', updated_at = now() WHERE global_venue_details.source IS DISTINCT FROM "
              "'user'",
          {*name, city, country, type, paramOf(answer["google_place_id"]), paramOf(answer["address"]),
           paramOf(answer["phone"]), paramOf(answer["website"]), paramOf(answer["google_maps_url"]),
           paramOf(answer["latitude"]), paramOf(answer["longitude"]), call.caller.subject()}}});
    // The reply carries the provider's details even when the upsert's WHERE kept a row whose
    // source is 'user'. After such a skip_cache call, a plain lookup of the same place returns the
    // user's details again.
    json out = answer;
    out["cached"] = false;
    out["source"] = "google";
    return out;
}

// ---------------------------------------------------------------- save-venue-to-cache
FunctionOutcome saveVenueToCache(const FunctionCall& call, const config::Settings& settings, db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto userId = textField(call.body, "user_id");
    if (!userId.empty() && userId != call.caller.subject())
        return FunctionFailure{403, "user_id must be the caller's own id"};
    auto account = readCallerAccount(call, settings, pool);
    if (!account || !account->superAdmin)
        return FunctionFailure{403, "Only super administrators change the shared venue cache"};
    const auto name = optionalText(call.body, "venue_name");
    if (!name)
        return FunctionFailure{400, "venue_name is required"};
    // A blank or missing field becomes NULL, and the upsert writes it: saving a venue with only a
    // phone clears a stored address and website. The Google place id, map link and coordinates are
    // not in its SET list, so an existing row keeps those. Source 'user' then shields the row from
    // lookupVenue's upsert.
    auto text = [&](const char* key) -> db::Param { return optionalText(call.body, key); };
    serviceQuery(
        pool,
        {{std::string("INSERT INTO public.global_venue_details (id, venue_name, city, country, place_type, "
                      "address, phone, website, source, created_by) VALUES (gen_random_uuid()::text, $1, $2, "
                      "nullif($3, ''), 'venue', $4, $5, $6, 'user', $7) ON CONFLICT (") +
              kCacheKey +
              ") DO UPDATE SET address = EXCLUDED.address, phone = EXCLUDED.phone, website = "
              "EXCLUDED.website, source = 'user', created_by = EXCLUDED.created_by, updated_at = now()",
          {*name, optionalText(call.body, "city").value_or(""),
           optionalText(call.body, "country").value_or(""), text("address"), text("phone"), text("website"),
           call.caller.subject()}}});
    log::line("Functions", "save-venue-to-cache stored details for user " + call.caller.subject());
    return json{{"success", true}};
}

// ---------------------------------------------------------------- venue-fetch-nearby
json nearbyPlacesOf(const json& answer) {
    // An answer without a places array gives an empty list, not a failure, so the fetch still
    // counts as done.
    json places = json::array();
    if (!answer.is_object() || !answer.contains("places") || !answer["places"].is_array())
        return places;
    for (const auto& p : answer["places"]) {
        // An entry needs only a listed category to stay: "bar" is dropped, while a "food" entry
        // without a rating, or with one sent as text, stays with a null rating.
        if (!p.is_object() || !p.contains("category") || !p["category"].is_string())
            continue;
        const auto category = p["category"].get<std::string>();
        bool known = false;
        for (const char* key : kNearbyCategories)
            known = known || category == key;
        if (!known)
            continue;
        auto number = [&](const char* key) {
            return p.contains(key) && p[key].is_number() ? p[key] : json();
        };
        auto text = [&](const char* key) { return p.contains(key) && p[key].is_string() ? p[key] : json(); };
        places.push_back({{"id", text("id")},
                          {"name", text("name")},
                          {"address", text("address")},
                          {"lat", number("lat")},
                          {"lng", number("lng")},
                          {"category", category},
                          {"distance_m", number("distance_m")},
                          {"rating", number("rating")},
                          {"source", "google"},
                          {"notes", nullptr}});
    }
    return places;
}

// Checks the caller and the record, claims the fetch by writing the fetch time, then asks the
// provider and stores its answer. A second call arriving meanwhile is turned away by that time:
// with 403 for ordinary users, 429 for super administrators, or 409 if it had read the record
// before the claim.
FunctionOutcome fetchNearby(const FunctionCall& call, const config::Settings& settings, db::Pool& pool,
                            const ProviderSettings& providers) {
    auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return FunctionFailure{401, "Not authenticated"};
    const auto venueId = textField(call.body, "venue_id");
    if (venueId.empty())
        return FunctionFailure{400, "venue_id is required"};
    auto found = serviceQuery(pool, {{"SELECT name, city, country, latitude::text, longitude::text, "
                                      "nearby_places_fetched_at::text, nearby_places_fetched_at > now() - "
                                      "interval '24 hours' FROM public.venues WHERE id = $1",
                                      {venueId}}});
    const auto& venue = found.front();
    if (venue.rows() != 1)
        return FunctionFailure{404, "venue_not_found"};
    const auto fetchedAt = venue.optText(0, 5);
    // Tested before the 24 hours: an ordinary user gets 403 for a fetched record however old the
    // fetch is, and only a super administrator can reach the 429.
    if (fetchedAt && !account->superAdmin)
        return FunctionFailure{403, "Only super administrators refresh nearby places"};
    if (fetchedAt && venue.text(0, 6) == "t")
        return FunctionFailure{429, "Nearby places were refreshed within the last 24 hours"};
    // Looked up before the claim, so a missing provider configuration leaves the fetch time
    // untouched.
    auto endpoint = providers.require(ProviderKind::Places);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
        return FunctionFailure{503, missing->message};

    // One fetch at a time: the fetch time is claimed first and given back when the provider fails.
    auto claimed =
        serviceQuery(pool, {{"UPDATE public.venues SET nearby_places_fetched_at = clock_timestamp() "
                             "WHERE id = $1 AND nearby_places_fetched_at IS NOT DISTINCT FROM "
                             "$2::timestamptz RETURNING nearby_places_fetched_at::text",
                             {venueId, fetchedAt}}});
    // The claim matches only while the column still equals the value read above; IS NOT DISTINCT
    // FROM makes this work for NULL as well. Of two first fetches that both read NULL, one sets
    // the time and the other finds no row to update.
    if (claimed.front().rows() != 1)
        return FunctionFailure{409, "Nearby places of this venue are being fetched already"};
    const auto claim = claimed.front().text(0, 0);
    // Puts the earlier fetch time back, NULL for a first fetch, so that a failed call uses up
    // neither the open first fetch nor the 24 hours. The comparison with claim limits this to the
    // call's own mark: a time written by another call since then stays.
    auto giveBack = [&] {
        serviceQuery(pool,
                     {{"UPDATE public.venues SET nearby_places_fetched_at = $2::timestamptz WHERE id = $1 "
                       "AND nearby_places_fetched_at = $3::timestamptz",
                       {venueId, fetchedAt, claim}}});
    };
    json request = {{"name", venue.text(0, 0)},
                    {"city", venue.text(0, 1)},
                    {"country", jsonOfText(venue.optText(0, 2))},
                    {"latitude", numberOfText(venue.optText(0, 3))},
                    {"longitude", numberOfText(venue.optText(0, 4))},
                    {"radius_m", 5000},
                    {"categories", json::array()}};
    for (const char* key : kNearbyCategories)
        request["categories"].push_back(key);
    auto reply = postJson(std::get<ProviderEndpoint>(endpoint), "/v1/places/nearby", request);
    if (reply.status != 200) {
        // Has to run before returning: with the claim left in place, ordinary users would get 403
        // and super administrators 429 for the next 24 hours.
        giveBack();
        return providerTrouble(reply);
    }
    const json places = nearbyPlacesOf(reply.body);
    // The old list is read inside the UPDATE, not at the start, so a place a user added during the
    // provider call is kept. A stored list of user place A and Google place B with an answer of C
    // becomes A and C. The coalesce calls cover a record without a list and one without user
    // places, where jsonb_agg gives NULL.
    auto stored = serviceQuery(
        pool,
        {{"UPDATE public.venues SET nearby_places = coalesce((SELECT jsonb_agg(e) FROM "
          "jsonb_array_elements(coalesce(nearby_places, '[]'::jsonb)) e WHERE e ->> 'source' = 'user'), "
          "'[]'::jsonb) || $2::jsonb, updated_at = now() WHERE id = $1 RETURNING nearby_places::text, "
          "auth.iso(nearby_places_fetched_at)",
          {venueId, places.dump()}}});
    if (stored.front().rows() != 1)
        return FunctionFailure{404, "venue_not_found"};
    log::line("Functions",
              "venue-fetch-nearby stored " + std::to_string(places.size()) + " places for venue " + venueId);
    // count covers the provider's places just stored, nearby_places the merged list: for A and C
    // above, count is 1 and the list has two entries.
    return json{{"venue_id", venueId},
                {"count", places.size()},
                {"nearby_places", json::parse(stored.front().text(0, 0))},
                {"nearby_places_fetched_at", stored.front().text(0, 1)}};
}

// ---------------------------------------------------------------- send-venue-submission-verification
std::string newSecret() {
    // 32 random bytes are 256 bits, which base64 writes as 43 characters without padding; the
    // encoded length includes the NUL, so the buffer has 44. The URL-safe alphabet lets the secret
    // stand in a link's query unescaped.
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    std::string out(sodium_base64_encoded_len(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

// Works in the order check, spend, claim. The first query only finds out whether a mail is still
// due and to whom; the last statement decides, since two calls can both pass the first.
FunctionOutcome sendSubmissionVerification(const FunctionCall& call, const config::Settings& settings,
                                           db::Pool& pool, const std::string& productSite) {
    if (productSite.empty())
        return FunctionFailure{503, std::string("The product site is not configured (set ") +
                                        kProductSiteEnv + ")"};
    const auto submissionId = textField(call.body, "submission_id");
    if (submissionId.empty())
        return FunctionFailure{400, "submission_id is required"};
    // The mail budgets are spent before the confirmation is claimed: a refused
    // call leaves the submission to be confirmed later.
    auto pending =
        serviceQuery(pool, {{"SELECT lower(submitter_email) FROM public.venue_submissions WHERE id = $1 "
                             "AND verification_mailed_at IS NULL AND verified_at IS NULL",
                             {submissionId}}});
    if (pending.front().rows() != 1)
        return FunctionFailure{404, "submission_not_found: unknown, or its confirmation was sent already"};
    if (auto refused = spendMailBudgets(call, settings, pool, {pending.front().text(0, 0)}))
        return *refused;
    const auto secret = newSecret();
    const auto link = productSite + "/venues/verify?token=" + secret;
    // Claim and mail are one statement: the INSERT selects from the row the UPDATE returned, so
    // neither happens without the other. The NULL checks are repeated because a parallel call may
    // have claimed the row since the first query; then s is empty and no mail is inserted. The
    // hash covers the secret's text as it stands in the link, so a later check has to hash the
    // token unchanged, not its decoded bytes.
    auto results = serviceQuery(
        pool, {{"WITH s AS (UPDATE public.venue_submissions SET verification_hash = "
                "encode(sha256(convert_to($2, 'UTF8')), "
                "'hex'), verification_expires_at = now() + interval '7 days', verification_mailed_at = "
                "now(), updated_at = "
                "now() WHERE id = $1 AND verification_mailed_at IS NULL AND verified_at IS NULL RETURNING "
                "submitter_email, "
                "kind, coalesce(CASE WHEN kind = 'edit_proposal' THEN (SELECT v.name FROM public.venues v "
                "WHERE v.id = "
                "venue_id) ELSE proposed_data ->> 'name' END, 'a venue') AS venue_name) "
                "INSERT INTO public.mail_outbox (id, recipient, subject, text_body) SELECT "
                "gen_random_uuid()::text, "
                "lower(s.submitter_email), 'Confirm your Tourvane venue submission', 'Hello,' || chr(10) || "
                "chr(10) || "
                "'thanks for ' || CASE WHEN s.kind = 'edit_proposal' THEN 'suggesting changes to ' ELSE "
                "'adding ' END || "
                "s.venue_name || ' in the Tourvane venue directory. Please confirm your submission within 7 "
                "days by "
                "opening this link:' || chr(10) || chr(10) || $3 || chr(10) || chr(10) || 'A moderator "
                "reviews it once "
                "it is confirmed. If you did not submit anything, ignore this e-mail.' FROM s RETURNING id",
                {submissionId, secret, link}}});
    if (results.front().rows() != 1)
        return FunctionFailure{404, "submission_not_found: unknown, or its confirmation was sent already"};
    // Logs the outbox id only: the address and the link with its secret stay out of this line.
    log::line("Functions", "send-venue-submission-verification queued mail " + results.front().text(0, 0));
    return json{{"success", true}};
}

} // namespace

// The handlers keep references to settings, pool and providers, so these must outlive the
// registered functions. productSite is a local and is therefore captured by copy; it is read once,
// at registration.
void registerVenueFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                            const ProviderSettings& providers) {
    const auto productSite = productSiteUrl(settings);
    registry.add("venue-lookup", [&pool, &providers](const FunctionCall& call) {
        return lookupVenue(call, pool, providers);
    });
    registry.add("save-venue-to-cache", [&settings, &pool](const FunctionCall& call) {
        return saveVenueToCache(call, settings, pool);
    });
    registry.add("venue-fetch-nearby", [&settings, &pool, &providers](const FunctionCall& call) {
        return fetchNearby(call, settings, pool, providers);
    });
    registry.add("send-venue-submission-verification",
                 [&settings, &pool, productSite](const FunctionCall& call) {
                     return sendSubmissionVerification(call, settings, pool, productSite);
                 });
}

} // namespace tv::functions
