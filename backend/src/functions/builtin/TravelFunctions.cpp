// The day sheets' travel look-ups, each through its outside provider:
//
// flight-lookup {flight_number, date}: the schedule of one flight on one day
// from the flight data provider. Answers {status, message?, airline_name,
// departure_airport, departure_city, departure_country, departure_timezone,
// departure_time, arrival_…, duration_minutes, timezone_difference};
// status "found" with both times, "route_only" with airports but no times,
// "not_found" (message "Flight not found") for a flight the provider does not
// know.
//
// google-directions {origin, destination, mode}: travel time and distance
// between two addresses from the routing provider ("driving" unless mode is
// "walking"). Answers {duration_minutes, distance_km}, or 404 {error} when the
// provider finds no route.
//
// here-route {origin, destination, vehicle, avoidance}: a truck route for one
// vehicle from the routing provider. Each end is {lat, lng} or {address};
// answers {polyline (flexible polyline), duration_sec, distance_m, warnings}.
//
// maps-config {}: the tile address template ({z}/{x}/{y}), its attribution and
// the maps provider's key, for the front end's map.
//
// All need a signed-in caller; the provider contracts are in backend/README.md.
#include <cmath>
#include <optional>

#include "functions/builtin/Builtins.h"
#include "log/Events.h"

namespace tv::functions {

using nlohmann::json;

namespace {

// Twenty seconds, applied to each request to the flight and routing providers.
constexpr long kProviderTimeoutMilliseconds = 20000;

// Logs a provider failure and turns it into a 502. With "the routing provider" and status 500, the
// caller reads "The routing provider failed (status 500)".
FunctionFailure providerFailed(const char* function, const char* provider, const ProviderReply& reply) {
    // Status 0 means that no HTTP answer arrived, so the error text is used instead. A 200 with a
    // body that is not a JSON object also ends here, so "status 200" in the log points to an
    // unusable body.
    auto why = reply.status == 0 ? reply.error : "status " + std::to_string(reply.status);
    log::line("Functions", std::string(function) + ": " + provider + " failed: " + why);
    std::string title = provider;
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return FunctionFailure{502, title + " failed (" + why + ")"};
}

// Folds a missing field, another type and an empty string into null, so callers have a single case
// to test. It also accepts a value that is not an object, which flightAnswer relies on.
json textOrNull(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return nullptr;
    const auto& text = object[key].get_ref<const std::string&>();
    return text.empty() ? json(nullptr) : json(text);
}

json numberOrNull(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_number())
        return nullptr;
    double value = object[key].get<double>();
    // JSON can't express infinity or NaN, and std::lround has no defined result for them, so the
    // callers that round depend on this test.
    return std::isfinite(value) ? json(value) : json(nullptr);
}

// Checks the shape only: "2025-3-9" fails on its length, while "2025-02-31" passes and is left to
// the provider. The length test comes first so that positions 4 and 7 exist.
bool isDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// The flight number as the provider expects it: upper case, no white space.
std::string normalisedFlightNumber(const std::string& typed) {
    // " lh 400" becomes "LH400". Input of nothing but white space becomes empty, which
    // lookUpFlight refuses as missing.
    std::string number;
    for (char c : typed) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            number += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return number;
}

// Flattens the provider's nested reply into the answer's flat fields. Each field is always
// present, null when the provider gave nothing usable.
json flightAnswer(const json& provided) {
    json answer = {{"airline_name", textOrNull(provided, "airline_name")},
                   {"duration_minutes", numberOrNull(provided, "duration_minutes")},
                   {"timezone_difference", numberOrNull(provided, "timezone_difference")}};
    // The airport inside "departure" becomes departure_airport, and likewise for "arrival". An end
    // that is missing gives null for all five of its fields.
    for (const char* end : {"departure", "arrival"}) {
        json side = provided.is_object() && provided.contains(end) ? provided[end] : json(nullptr);
        std::string prefix = end;
        answer[prefix + "_airport"] = textOrNull(side, "airport");
        answer[prefix + "_city"] = textOrNull(side, "city");
        answer[prefix + "_country"] = textOrNull(side, "country");
        answer[prefix + "_timezone"] = textOrNull(side, "timezone");
        answer[prefix + "_time"] = textOrNull(side, "time");
    }
    // Minutes are rounded to a whole number, so 134.6 becomes 135; timezone_difference keeps its
    // fraction.
    if (answer["duration_minutes"].is_number())
        answer["duration_minutes"] = std::lround(answer["duration_minutes"].get<double>());
    return answer;
}

// A normal answer rather than a FunctionFailure: the front end tells an unknown flight by its
// status field, not by an HTTP error.
json flightNotFound() {
    return json{{"status", "not_found"}, {"message", "Flight not found"}};
}

// The provider is looked up before the input is checked, so without a configured flight provider
// even a malformed request gets 503 rather than 400.
FunctionOutcome lookUpFlight(const ProviderSettings& providers, const FunctionCall& call) {
    constexpr const char* kName = "flight-lookup";
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    auto endpoint = providers.require(ProviderKind::Flights);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
        return FunctionFailure{503, missing->message};
    auto number = normalisedFlightNumber(textField(call.body, "flight_number"));
    auto date = textField(call.body, "date");
    if (number.empty())
        return FunctionFailure{400, "flight_number is required"};
    if (!isDate(date))
        return FunctionFailure{400, "date must be a yyyy-MM-dd date"};
    auto reply = postJson(std::get<ProviderEndpoint>(endpoint), "/v1/flight",
                          {{"flight_number", number}, {"date", date}}, kProviderTimeoutMilliseconds);
    // Must stand before the general status test, which would otherwise report an unknown flight as
    // a provider failure with 502.
    if (reply.status == 404)
        return flightNotFound();
    if (reply.status != 200 || !reply.body.is_object())
        return providerFailed(kName, "the flight data provider", reply);
    auto answer = flightAnswer(reply.body);
    // A reply that lacks either airport is of no use as a route, so it is treated like an unknown
    // flight.
    if (answer["departure_airport"].is_null() || answer["arrival_airport"].is_null())
        return flightNotFound();
    // Both times are needed for "found". With only a departure time the status is "route_only",
    // although that one time still stands in the answer.
    bool timed = answer["departure_time"].is_string() && answer["arrival_time"].is_string();
    answer["status"] = timed ? "found" : "route_only";
    return answer;
}

// Follows the same steps as lookUpFlight, but a missing route is a 404 failure here, not an
// ordinary answer.
FunctionOutcome findDirections(const ProviderSettings& providers, const FunctionCall& call) {
    constexpr const char* kName = "google-directions";
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    auto endpoint = providers.require(ProviderKind::Routing);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
        return FunctionFailure{503, missing->message};
    auto origin = textField(call.body, "origin");
    auto destination = textField(call.body, "destination");
    auto mode = textField(call.body, "mode");
    if (origin.empty() || destination.empty())
        return FunctionFailure{400, "origin and destination are required"};
    if (mode.empty())
        mode = "driving";
    // Tested after the default is filled in, so an absent mode passes and any other word is
    // refused before the provider is asked.
    if (mode != "driving" && mode != "walking")
        return FunctionFailure{400, "mode must be driving or walking"};
    auto reply = postJson(std::get<ProviderEndpoint>(endpoint), "/v1/directions",
                          {{"origin", origin}, {"destination", destination}, {"mode", mode}},
                          kProviderTimeoutMilliseconds);
    if (reply.status == 404)
        return FunctionFailure{404, "No route found"};
    if (reply.status != 200 || !reply.body.is_object())
        return providerFailed(kName, "the routing provider", reply);
    auto seconds = numberOrNull(reply.body, "duration_seconds");
    auto meters = numberOrNull(reply.body, "distance_meters");
    // A route without a usable duration counts as no route; a missing distance is tolerated below.
    if (seconds.is_null() || seconds.get<double>() < 0)
        return FunctionFailure{404, "No route found"};
    // Rounds to the nearest minute, halves upwards: 5430 seconds are 90.5 minutes and give 91,
    // while 29 seconds give 0.
    json answer = {{"duration_minutes", std::lround(seconds.get<double>() / 60.0)}, {"distance_km", nullptr}};
    if (meters.is_number() && meters.get<double>() >= 0)
        answer["distance_km"] = std::round(meters.get<double>() / 100.0) / 10.0;
    return answer;
}

// One end of a route as the provider takes it: finite {lat, lng}, else a
// non-blank address; nothing when the end is neither.
std::optional<json> routeEnd(const json& body, const char* key) {
    // contains is false on a body that is not an object, so such a request is refused here without
    // an exception.
    if (!body.contains(key) || !body[key].is_object())
        return std::nullopt;
    const json& end = body[key];
    auto lat = numberOrNull(end, "lat");
    auto lng = numberOrNull(end, "lng");
    // Coordinates win over an address when both numbers are present. If only one of them is, the
    // address is tried instead.
    if (lat.is_number() && lng.is_number()) {
        double latitude = lat.get<double>(), longitude = lng.get<double>();
        // Coordinates out of range refuse the end outright: {lat: 91, lng: 10} is not rescued by
        // an address beside it. The limits themselves, 90 and 180, are allowed.
        if (std::abs(latitude) > 90 || std::abs(longitude) > 180)
            return std::nullopt;
        return json{{"lat", latitude}, {"lng", longitude}};
    }
    auto address = textField(end, "address");
    if (address.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::nullopt;
    return json{{"address", address}};
}

// The vehicle's numbers must each be a finite number or null (or missing).
std::optional<json> routeVehicle(const json& body) {
    // A missing or null vehicle becomes an empty one, which yields a "van" without trailer and
    // with all measures null. Any other value that is not an object is refused.
    json vehicle = body.contains("vehicle") ? body["vehicle"] : json::object();
    if (vehicle.is_null())
        vehicle = json::object();
    if (!vehicle.is_object())
        return std::nullopt;
    auto type = textField(vehicle, "type");
    // The type is passed on without being compared to a list. The boolean test on has_trailer
    // comes first because value() with a bool default throws when the field holds another type.
    json profile = {{"type", type.empty() ? "van" : type},
                    {"has_trailer", vehicle.value("has_trailer", json(false)).is_boolean()
                                        ? vehicle.value("has_trailer", false)
                                        : false}};
    for (const char* key : {"height_m", "width_m", "length_m", "weight_t", "axles"}) {
        // Unknown measures are sent as explicit nulls, so the profile has the same keys for every
        // vehicle.
        if (!vehicle.contains(key) || vehicle[key].is_null()) {
            profile[key] = nullptr;
            continue;
        }
        // Zero is accepted. A negative number or a number written as text, such as "4.0", refuses
        // the whole vehicle rather than routing it with a measure silently dropped.
        if (!vehicle[key].is_number() || !std::isfinite(vehicle[key].get<double>()) ||
            vehicle[key].get<double>() < 0)
            return std::nullopt;
        // Copies the JSON value itself, so a whole number of axles stays an integer.
        profile[key] = vehicle[key];
    }
    return profile;
}

json routeAvoidance(const json& body) {
    // An avoidance that is missing or not an object avoids nothing; it is not an error.
    json given =
        body.contains("avoidance") && body["avoidance"].is_object() ? body["avoidance"] : json::object();
    json avoidance = json::object();
    for (const char* key : {"tolls", "motorways", "ferries"})
        avoidance[key] = given.contains(key) && given[key].is_boolean() && given[key].get<bool>();
    return avoidance;
}

// Unlike the two look-ups above, this one checks the input before the provider, so a bad request
// gets 400 even when no routing provider is configured.
FunctionOutcome routeVehicleLeg(const ProviderSettings& providers, const FunctionCall& call) {
    constexpr const char* kName = "here-route";
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    auto origin = routeEnd(call.body, "origin");
    auto destination = routeEnd(call.body, "destination");
    if (!origin || !destination)
        return FunctionFailure{400,
                               "origin and destination must each be {lat, lng} or a non-blank {address}"};
    auto vehicle = routeVehicle(call.body);
    if (!vehicle)
        return FunctionFailure{
            400, "vehicle height_m, width_m, length_m, weight_t and axles must be numbers or null"};
    auto endpoint = providers.require(ProviderKind::Routing);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
        return FunctionFailure{503, missing->message};
    auto reply = postJson(std::get<ProviderEndpoint>(endpoint), "/v1/truck-route",
                          {{"origin", *origin},
                           {"destination", *destination},
                           {"vehicle", *vehicle},
                           {"avoid", routeAvoidance(call.body)}},
                          kProviderTimeoutMilliseconds);
    if (reply.status == 404)
        return FunctionFailure{404, "No route found"};
    if (reply.status != 200 || !reply.body.is_object())
        return providerFailed(kName, "the routing provider", reply);
    auto polyline = textOrNull(reply.body, "polyline");
    auto seconds = numberOrNull(reply.body, "duration_seconds");
    // Both the line to draw and the travel time are required; a reply without either is answered
    // as no route.
    if (polyline.is_null() || seconds.is_null() || seconds.get<double>() < 0)
        return FunctionFailure{404, "No route found"};
    auto meters = numberOrNull(reply.body, "distance_meters");
    // Warnings are handed on as the provider wrote them. Anything but an array becomes an empty
    // one, so the front end can loop over the field without a test.
    json warnings = reply.body.contains("warnings") && reply.body["warnings"].is_array()
                        ? reply.body["warnings"]
                        : json::array();
    return json{{"polyline", polyline},
                {"duration_sec", std::lround(seconds.get<double>())},
                {"distance_m", meters.is_number() ? json(std::lround(meters.get<double>())) : json(nullptr)},
                {"warnings", warnings}};
}

// OpenStreetMap's licence asks for this credit wherever its map data is shown.
const char* const kTileAttribution = "© OpenStreetMap contributors";

// Makes no request itself: the front end loads the tiles, so it is handed the endpoint's baseUrl
// as the tile template together with the key.
FunctionOutcome mapsConfig(const ProviderSettings& providers, const FunctionCall& call) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    auto endpoint = providers.require(ProviderKind::Maps);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
        return FunctionFailure{503, missing->message};
    const auto& maps = std::get<ProviderEndpoint>(endpoint);
    return json{{"tileUrl", maps.baseUrl}, {"attribution", kTileAttribution}, {"apiKey", maps.key}};
}

} // namespace

// The handlers capture the provider settings by reference, so those must outlive the registry.
// Each call looks its endpoint up anew, which is why a missing provider shows as a 503 on use and
// does not stop the registration.
void registerTravelFunctions(Registry& registry, const ProviderSettings& providers) {
    registry.add("flight-lookup",
                 [&providers](const FunctionCall& call) { return lookUpFlight(providers, call); });
    registry.add("google-directions",
                 [&providers](const FunctionCall& call) { return findDirections(providers, call); });
    registry.add("here-route",
                 [&providers](const FunctionCall& call) { return routeVehicleLeg(providers, call); });
    registry.add("maps-config",
                 [&providers](const FunctionCall& call) { return mapsConfig(providers, call); });
}

} // namespace tv::functions
