/*
 * Turns chosen days of a tour into a read-only page behind a share link. One static table of
 * sections drives it: the same entries name the option flags, build the SQL, pick the fields of a
 * record and draw the HTML. Creating a link runs readChoice, which checks the days and flags;
 * reading it runs readDaySheetContent, which yields JSON whose record values are plain strings,
 * and then daySheetPageBody, which draws that JSON. Content holds stored keys and not their
 * display words, so the words are looked up at drawing time. Both entry points at the end use the
 * same ShareKind, so links are made and served under one set of rules.
 */
#include "functions/builtin/DaySheetShare.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "functions/builtin/Builtins.h"
#include "functions/builtin/PublicPage.h"
#include "functions/builtin/ShareLinks.h"
#include "functions/builtin/TourAdministration.h"

namespace tv::functions {

using nlohmann::json;

namespace {

const char* kKind = "day_sheet";

// What a stored key reads as on the page: its known words, else the key's
// words with capitals ("all_access" -> "All Access").
using KeyWords = std::vector<std::pair<const char*, const char*>>;

// A field a shared record shows: its column, its label on the page (empty for
// the record's heading), whether it holds rich text, and the words of its
// values when it stores a key rather than text.
struct SharedField {
    const char* column;
    const char* label;
    bool rich = false;
    const KeyWords* words = nullptr;
};

const KeyWords kNoteSections = {
    {"stage", "Stage"},           {"production", "Production"},       {"catering", "Catering"},
    {"green_room", "Green Room"}, {"guest_tickets", "Guest Tickets"}, {"general", "General"}};
const KeyWords kPassTypes = {
    {"ticket", "Ticket"}, {"guest_list", "Guest List"}, {"aaa", "AAA"}, {"backstage", "Backstage"},
    {"photo", "Photo"},   {"press", "Press"},           {"vip", "VIP"}, {"working", "Working"}};
const KeyWords kTravelTypes = {{"flight", "Plane"},      {"train", "Train"}, {"ferry", "Ferry"},
                               {"road", "Road"},         {"bus", "Bus"},     {"splitter_van", "Splitter van"},
                               {"gear_van", "Gear van"}, {"car", "Car"},     {"other", "Other"}};

// Known keys win; any other key is split at '_' and '-', with the first letter of each word raised
// and the rest left as stored. "load_in-crew" becomes "Load In Crew", so a key missing from the
// table still reads well.
std::string wordsOfKey(const std::string& key, const KeyWords& known) {
    for (const auto& [stored, shown] : known) {
        if (key == stored)
            return shown;
    }
    std::string words;
    bool wordStart = true;
    for (char c : key) {
        if (c == '_' || c == '-') {
            // Adds one space for a run of separators and none before the first word: "_gear__van"
            // gives "Gear Van".
            if (!words.empty() && words.back() != ' ')
                words += ' ';
            wordStart = true;
            continue;
        }
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values, which bytes of UTF-8 text can be.
        words += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    // A key that ends in a separator has left a space behind.
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}

// One section of a shared day: the option that ticks it, where its records
// live, which of them every member sees, and what of them is shown.
struct SharedSection {
    // Serves as the flag's name both in the request's share_options and in the options stored with
    // the link, so renaming one unticks the section on existing links.
    const char* option;
    // The section's name in each day's JSON. recordHeading and sectionHtml also compare it with
    // "schedule", "notes" and "guests" to choose special drawing.
    const char* key;
    const char* title;
    // Table, visibleWhen and order are joined into the SQL text as they stand, not bound as
    // parameters, so they must stay constants of this code.
    const char* table;
    const char* visibleWhen; // over the row as jsonb `j`
    const char* order;
    // Order matters: the page prints fields in this order, and outside the schedule the first one
    // is the record's heading.
    std::vector<SharedField> fields;
};

// A missing or null visibility_mode counts as visible to everyone. It is a macro so that the
// compiler can join it to a neighbouring string literal, as the notes section does.
#define TV_FOR_EVERYONE "coalesce(j->>'visibility_mode', '') IN ('', 'everyone')"

// Built once on first use and then shared. The order here is the order of sections on the page and
// also of the query results in readDaySheetContent. The schedule's times, title and activity have
// empty labels because they feed the time column and the heading. A guest with a non-empty
// visible_to list is held back, and a note's sort_order is compared as a number, so 10 follows 9.
const std::vector<SharedSection>& sharedSections() {
    static const std::vector<SharedSection> sections = {
        {"include_schedule",
         "schedule",
         "Schedule",
         "tourvane_schedule_items",
         TV_FOR_EVERYONE,
         "CASE coalesce(j->>'date_offset', '') WHEN 'day_before' THEN 0 WHEN 'day_after' THEN 2 ELSE 1 END, "
         "coalesce(j->>'start_time', j->>'time', '')",
         {{"start_time", ""}, {"end_time", ""}, {"title", ""}, {"activity", ""}, {"description", "", true}}},
        {"include_venue",
         "venue",
         "Venue info",
         "tourvane_venue_details",
         TV_FOR_EVERYONE,
         "j->>'created_at'",
         {{"address", "Address"},
          {"phone", "Phone"},
          {"website", "Website"},
          {"capacity", "Capacity"},
          {"stage_dimensions", "Stage"},
          {"power_info", "Power"},
          {"loading_dock_info", "Loading dock"},
          {"parking_info", "Parking"},
          {"wifi_info", "Wi-Fi"},
          {"production_office_phone", "Production office"},
          {"box_office_phone", "Box office"},
          {"notes", "Notes", true}}},
        {"include_travel",
         "travel",
         "Travel",
         "tourvane_travel_info",
         TV_FOR_EVERYONE,
         "coalesce(j->>'departure_time', ''), j->>'created_at'",
         {{"travel_type", "Type", false, &kTravelTypes},
          {"airline_name", "Carrier"},
          {"flight_number", "Number"},
          {"origin_name", "From"},
          {"departure_time", "Departs"},
          {"destination_name", "To"},
          {"arrival_time", "Arrives"},
          {"booking_reference", "Reference"},
          {"details", "Details", true}}},
        {"include_accommodation",
         "accommodation",
         "Accommodation",
         "accommodations",
         TV_FOR_EVERYONE,
         "j->>'created_at'",
         {{"property_name", ""},
          {"address", "Address"},
          {"phone", "Phone"},
          {"check_in_date", "Check-in"},
          {"check_in_time", "Check-in time"},
          {"check_out_date", "Check-out"},
          {"check_out_time", "Check-out time"},
          {"booking_reference", "Reference"},
          {"confirmation_number", "Confirmation"},
          {"notes", "Notes", true}}},
        {"include_contacts",
         "contacts",
         "Contacts",
         "tourvane_contacts",
         TV_FOR_EVERYONE,
         "coalesce(j->>'name', ''), j->>'created_at'",
         {{"name", ""}, {"role", "Role"}, {"phone", "Phone"}, {"email", "E-mail"}}},
        {"include_guests",
         "guests",
         "Guest list",
         "guest_list_entries",
         "j->>'status' IN ('confirmed', 'collected') AND (CASE WHEN jsonb_typeof(j->'visible_to') = 'array' "
         "THEN jsonb_array_length(j->'visible_to') ELSE 0 END) = 0",
         "lower(coalesce(j->>'guest_name', ''))",
         {{"guest_name", ""}, {"plus_ones", "Plus ones"}, {"pass_type", "Pass", false, &kPassTypes}}},
        {"include_notes",
         "notes",
         "Notes",
         "tourvane_notes",
         TV_FOR_EVERYONE " AND coalesce(j->>'status', '') IN ('', 'approved')",
         "coalesce(j->>'section', ''), coalesce((j->>'sort_order')::numeric, 0), j->>'created_at'",
         {{"section", "", false, &kNoteSections}, {"content", "", true}}},
    };
    return sections;
}

// Takes nothing but a JSON true: the string "true" and the number 1 both count as unticked. The
// contains check must come first, since operator[] on a const json may not be used with a missing
// key.
bool ticked(const json& options, const char* key) {
    return options.is_object() && options.contains(key) && options[key] == true;
}

// Numbers and booleans become their JSON text, so 4 gives "4"; null, arrays and objects give an
// empty string, which pickFields then drops.
std::string valueText(const json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number() || value.is_boolean())
        return value.dump();
    return {};
}

// The shown fields of a record, as plain text; empty ones are left out.
json pickFields(const json& row, const SharedSection& section) {
    // Copying named columns, rather than removing unwanted ones, keeps a column newly added to a
    // table out of shared content until it is listed in the section.
    json picked = json::object();
    for (const auto& field : section.fields) {
        if (!row.contains(field.column))
            continue;
        // The result is stored as a string even for numeric columns, because field() reads strings
        // only.
        auto text = valueText(row[field.column]);
        if (field.rich)
            text = plainTextOf(text);
        // A plain "0" counts as empty, so a guest with plus_ones 0 gets no "+0". This holds for
        // the other fields too, such as a capacity of 0.
        if (!text.empty() && text != "0")
            picked[field.column] = text;
    }
    return picked;
}

// The seven flags, each true or false, from whatever the body held.
json readOptions(const json& body) {
    // Starting from the section table and not from the body drops unknown flags and fills in
    // missing ones as false.
    json options = json::object();
    const json given = body.is_object() && body.contains("share_options") ? body["share_options"] : json();
    for (const auto& section : sharedSections())
        options[section.option] = ticked(given, section.option);
    return options;
}

// A missing key, a null and a value that is not a string all read as an empty string, so callers
// need just one test for absence.
std::string field(const json& record, const char* key) {
    return record.contains(key) && record[key].is_string() ? record[key].get<std::string>() : std::string();
}

// A field's text as the page shows it: a stored key as its words (also in
// snapshots of locked links, which keep the stored values).
std::string shownText(const json& record, const SharedField& shown) {
    const auto text = field(record, shown.column);
    return shown.words && !text.empty() ? wordsOfKey(text, *shown.words) : text;
}

// The heading of a record: a schedule item uses its title, or its activity when the title is
// empty; a note uses the words of its section, or "General" when it has none; other records use
// their section's first field, so a journey stored as "flight" is headed "Plane".
std::string recordHeading(const json& record, const SharedSection& section) {
    const std::string key = section.key;
    if (key == "schedule") {
        const auto title = field(record, "title");
        return title.empty() ? field(record, "activity") : title;
    }
    if (key == "notes") {
        const auto name = shownText(record, section.fields.front());
        return name.empty() ? "General" : name;
    }
    return shownText(record, section.fields.front());
}

std::string scheduleTime(const json& record) {
    // Five characters keep hours and minutes: "19:30:00" becomes "19:30".
    auto start = field(record, "start_time").substr(0, 5);
    const auto end = field(record, "end_time").substr(0, 5);
    // An end equal to the start is not repeated: 19:30:00 to 21:00:00 reads "19:30 – 21:00", while
    // 19:30:00 to 19:30:30 reads just "19:30".
    if (!end.empty() && end != start)
        start += " – " + end;
    return start;
}

// Draws one card. Record values and titles go through escapeHtml just as they join the markup, so
// the helpers above return raw text and must not escape it themselves.
std::string sectionHtml(const json& records, const SharedSection& section) {
    std::string html = "<h3>" + escapeHtml(section.title) + "</h3><section class=\"card\">";
    if (records.empty())
        return html + "<div class=\"muted\">Nothing shared here.</div></section>";
    const std::string key = section.key;
    for (const auto& record : records) {
        html += "<div class=\"row\">";
        if (key == "schedule")
            html += "<div class=\"time\">" + escapeHtml(scheduleTime(record)) + "</div>";
        html += "<div><strong>" + escapeHtml(recordHeading(record, section)) + "</strong>";
        // Plus-ones stand beside the guest's name, which is why the field loop below passes over
        // that column.
        if (key == "guests" && !field(record, "plus_ones").empty())
            html += " <span class=\"muted\">+" + escapeHtml(field(record, "plus_ones")) + "</span>";
        for (const auto& shown : section.fields) {
            const std::string label = shown.label;
            const auto text = shownText(record, shown);
            // A field without a label that is not rich text has already been used in the heading
            // or the time column. Rich text is still printed without a label, as with a schedule
            // item's description.
            if (text.empty() || (label.empty() && !shown.rich) || std::string(shown.column) == "plus_ones")
                continue;
            html += "<div class=\"text\">";
            if (!label.empty() && !shown.rich)
                html += "<span class=\"muted\">" + escapeHtml(label) + ":</span> ";
            html += escapeHtml(text) + "</div>";
        }
        html += "</div></div>";
    }
    return html + "</section>";
}

} // namespace

// Sends all its queries in one call: the tour's name, the days, then one per section whether
// ticked or not. Ticking decides what is copied into the result. Each query is also bound to the
// tour id, so a day id of another tour yields nothing.
json readDaySheetContent(db::Pool& pool, const std::string& tourId, const json& venueIds,
                         const json& options) {
    // The regular expression guards the cast to a date, so a day whose date is other text gets an
    // empty label and not an SQL error. "2024-03-05" becomes "Tuesday 5 March 2024"; FM strips the
    // padding that to_char would add.
    std::vector<db::Statement> statements = {
        {"SELECT coalesce(name, '') FROM public.tours WHERE id = $1", {tourId}},
        {"SELECT j::text FROM (SELECT to_jsonb(d) || jsonb_build_object('date_label', "
         "CASE WHEN d.date::text ~ '^\\d{4}-\\d{2}-\\d{2}' THEN to_char(left(d.date::text, 10)::date, "
         "'FMDay FMDD FMMonth YYYY') ELSE '' END) j "
         "FROM public.tour_dates d WHERE d.tour_id = $1 AND d.id IN (SELECT "
         "jsonb_array_elements_text($2::jsonb))) x "
         "ORDER BY j->>'date', j->>'id'",
         {tourId, venueIds.dump()}},
    };
    const auto& sections = sharedSections();
    // One statement per section in table order, which the s + 2 lookup below relies on. The day's
    // id comes out as a column of its own so that rows can be matched before their JSON is parsed.
    for (const auto& section : sections) {
        statements.push_back(
            {std::string("SELECT j->>'venue_id', j::text FROM (SELECT to_jsonb(r) j FROM public.") +
                 section.table +
                 " r WHERE r.tour_id = $1 AND r.venue_id IN "
                 "(SELECT jsonb_array_elements_text($2::jsonb))) x WHERE " +
                 section.visibleWhen + " ORDER BY " + section.order,
             {tourId, venueIds.dump()}});
    }
    auto results = serviceQuery(pool, statements);
    json content = {{"tour_name", results[0].rows() == 1 ? results[0].text(0, 0) : std::string()},
                    {"days", json::array()}};
    const auto& dayRows = results[1];
    for (int row = 0; row < dayRows.rows(); ++row) {
        const auto day = json::parse(dayRows.text(row, 0));
        // A day's own name and city take precedence over venue_name and venue_city.
        const auto name = field(day, "name").empty() ? field(day, "venue_name") : field(day, "name");
        const auto city = field(day, "city").empty() ? field(day, "venue_city") : field(day, "city");
        json shown = {{"id", field(day, "id")},
                      {"date", field(day, "date").substr(0, 10)},
                      {"date_label", field(day, "date_label")},
                      {"name", name},
                      {"city", city}};
        for (std::size_t s = 0; s < sections.size(); ++s) {
            if (!ticked(options, sections[s].option))
                continue;
            json records = json::array();
            // Results 0 and 1 are the tour's name and the days, so section s sits at s + 2: the
            // first section is result 2. A statement added before the sections must change this
            // offset.
            const auto& rows = results[s + 2];
            for (int r = 0; r < rows.rows(); ++r) {
                // A record's venue_id holds the id of a tour_dates row, so this comparison sorts
                // the records of all chosen days into the right one while keeping the SQL order.
                if (rows.text(r, 0) == shown["id"])
                    records.push_back(pickFields(json::parse(rows.text(r, 1)), sections[s]));
            }
            // Stored even when empty: a ticked section without records is drawn as "Nothing shared
            // here.", while an unticked one is absent from the day.
            shown[sections[s].key] = records;
        }
        content["days"].push_back(shown);
    }
    return content;
}

// Draws from the content alone and makes no query, so it serves a kept snapshot as well as fresh
// content. A ticked section missing from a day is drawn as empty.
std::string daySheetPageBody(const json& content, const json& options) {
    std::string html =
        "<h1>" + escapeHtml(field(content, "tour_name").empty() ? "Day sheet" : field(content, "tour_name")) +
        "</h1><div class=\"muted\">Shared day sheet</div>";
    for (const auto& day : content.value("days", json::array())) {
        std::string heading = field(day, "date_label");
        const auto name = field(day, "name");
        // Gives "Tuesday 5 March 2024 · Town Hall", or whichever part exists; with neither, the
        // heading is "Day".
        if (!name.empty())
            heading += (heading.empty() ? "" : " · ") + name;
        html += "<h2>" + escapeHtml(heading.empty() ? "Day" : heading) + "</h2>";
        if (!field(day, "city").empty())
            html += "<div class=\"muted\">" + escapeHtml(field(day, "city")) + "</div>";
        for (const auto& section : sharedSections()) {
            if (ticked(options, section.option))
                html += sectionHtml(day.value(section.key, json::array()), section);
        }
    }
    return html;
}

namespace {

// A day-sheet link: chosen days and sections of a tour, shared by its administrators.
ShareKind daySheetKind(const config::Settings& settings, db::Pool& pool) {
    // The callbacks below keep references to settings and pool, so both must outlive the returned
    // kind and its copies.
    ShareKind kind;
    kind.kind = kKind;
    kind.pagePath = "/share/day-sheet/";
    kind.callerMay = [&settings, &pool](const FunctionCall& call, const std::string& tourId, bool) {
        return callerAdministersTour(call, tourId, settings, pool);
    };
    kind.listRefused = "Only an administrator of the tour can share its day sheets";
    kind.createRefused = kind.listRefused;
    kind.revokeRefused = "Only an administrator of the tour can revoke its share links";
    kind.listsByDay = true;
    // Validates the body in steps and fills in link as it goes; an empty optional means the choice
    // is accepted. link.tourId must be set beforehand, because the day check uses it.
    kind.readChoice = [&pool](const json& body, NewShareLink& link) -> std::optional<FunctionFailure> {
        // The set removes repeated ids, which the count below depends on: ["a", "a", "b"] must
        // compare as 2 days with the 2 rows found, not as 3.
        std::set<std::string> days;
        if (body.contains("venue_ids") && body["venue_ids"].is_array()) {
            for (const auto& id : body["venue_ids"]) {
                if (!id.is_string())
                    return FunctionFailure{400, "venue_ids must be a list of day ids"};
                days.insert(id.get<std::string>());
            }
        }
        if (days.empty())
            return FunctionFailure{400, "Pick at least one day to include."};
        link.venueIds = json(std::vector<std::string>(days.begin(), days.end()));
        auto known =
            serviceQuery(pool, {{"SELECT count(*) FROM public.tour_dates WHERE tour_id = $1 AND id IN "
                                 "(SELECT jsonb_array_elements_text($2::jsonb))",
                                 {link.tourId, link.venueIds.dump()}}});
        // An unknown id or a day of another tour makes the count fall short, and the whole request
        // is refused rather than the odd day dropped.
        if (std::stoul(known.front().text(0, 0)) != days.size())
            return FunctionFailure{400, "Every day shared must be a day of the tour"};
        link.options = readOptions(body);
        // Iterating a JSON object visits its values, here the section flags; a link with all of
        // them false would show bare days.
        if (std::none_of(link.options.begin(), link.options.end(), [](const json& v) { return v == true; }))
            return FunctionFailure{400, "Pick at least one section to include."};
        return std::nullopt;
    };
    kind.content = [&pool](const SharedView& view) {
        return readDaySheetContent(pool, view.tourId, view.venueIds, view.options);
    };
    kind.render = [](const SharedView& view, const json& content) {
        const auto tourName = field(content, "tour_name");
        return publicPage(tourName.empty() ? "Shared day sheet" : tourName + " · Day sheet",
                          daySheetPageBody(content, view.options));
    };
    return kind;
}

} // namespace

void registerDaySheetShareFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                    auth::HashGate& hashGate) {
    // The kind is built once and held by the handler. Settings, pool and hashGate are held by
    // reference and must live as long as the registry can call it.
    registry.add("share-daysheet-token", [&settings, &pool, &hashGate,
                                          kind = daySheetKind(settings, pool)](const FunctionCall& call) {
        return shareLinkFunction(call, kind, {settings, pool, hashGate});
    });
}

http::Response serveDaySheetShare(const http::Request& request, const std::string& subPath,
                                  const ShareServing& serving) {
    return serveShareLink(request, subPath, daySheetKind(serving.settings, serving.pool), serving);
}

} // namespace tv::functions
