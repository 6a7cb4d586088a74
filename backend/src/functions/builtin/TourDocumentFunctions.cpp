// analyze-tour-document {file_url}: reads the venues of a tour's routing
// document (spreadsheet, PDF or picture) through the assistant's model
// provider and answers {venues: [...]}, or {error} with a non-2xx status.
//
// The document must be one this server stores (StoredDocuments.h): a signed
// link this server made, whose token is valid, or the authenticated address,
// of an object the caller may read. Anything else is refused (400) before the
// provider is even looked at, and the server never requests the given
// address: the bytes come from its own storage. The provider gets them inline
// (see backend/README.md, "The model provider").
#include <ctime>

#include "functions/builtin/Builtins.h"
#include "functions/builtin/ModelProvider.h"
#include "functions/builtin/StoredDocuments.h"
#include "identity/Jwt.h"
#include "log/Events.h"

namespace tv::functions {

using nlohmann::json;

namespace {

constexpr const char* kFunctionName = "analyze-tour-document";
constexpr const char* kRefusedLink =
    "file_url must be a signed link to a document in this server's storage that you may read";

// Built once, on the first call, and shared by reference afterwards. Every field of a show also
// allows null, so the model can leave a value open instead of inventing one; only the venues list
// itself is required.
const json& venueSchema() {
    static const json schema = [] {
        json number = {{"type", json::array({"number", "null"})}};
        json text = {{"type", json::array({"string", "null"})}};
        json venue = {{"type", "object"},
                      {"properties",
                       {{"venue_name", text},
                        {"city", text},
                        {"country", text},
                        {"date", text},
                        {"gross_fee", number},
                        {"potential_walkout", number},
                        {"buyout_amount", number},
                        {"agent_commission_rate", number},
                        {"withholding_tax_rate", number},
                        {"currency", text},
                        {"deal_notes", text}}}};
        return json{{"type", "object"},
                    {"properties", {{"venues", {{"type", "array"}, {"items", venue}}}}},
                    {"required", json::array({"venues"})}};
    }();
    return schema;
}

// The date is put into the text so that the model can choose a year for documents that give only
// day and month. The field names here must match those in venueSchema and venuesOf, or a value the
// model found is lost on the way to the caller.
std::string prompt(const std::string& today) {
    return "This document is the routing of a concert tour: a list of shows, as a spreadsheet, a PDF or a "
           "picture. Today is " +
           today +
           ". List every show it names, in the order of the document, as an object with:\n"
           "- venue_name and city as written;\n"
           "- country as an ISO 3166-1 alpha-2 code (\"DE\", \"GB\"), empty when unknown;\n"
           "- date as yyyy-MM-dd; when the document gives no year, take the year the dates most likely "
           "fall in;\n"
           "- gross_fee: the guaranteed fee; potential_walkout: the most the show can pay, guarantee "
           "included; buyout_amount: any buyout (catering, travel); all in the fee's currency, null when "
           "not given;\n"
           "- agent_commission_rate and withholding_tax_rate in percent, null when not given;\n"
           "- currency as an ISO 4217 code, null when not given;\n"
           "- deal_notes: any other terms of the deal, empty when none.\n"
           "Answer {\"venues\": [...]}, an empty list when the document names no show.";
}

// Accepts numbers that the model wrote as text, but only when the whole text is the number: "1500"
// becomes 1500, while "1500 EUR" stops after 4 of 8 characters and becomes null, as does "1,500".
json numberOrNull(const json& value) {
    if (value.is_number())
        return value;
    if (value.is_string()) {
        // std::stod throws on text that does not start with a number and on values outside
        // double's range; both fall through to null, so one bad field does not lose the whole
        // list.
        try {
            std::size_t used = 0;
            double parsed = std::stod(value.get<std::string>(), &used);
            if (used == value.get<std::string>().size())
                return parsed;
        } catch (...) {
        }
    }
    return nullptr;
}

std::string textOf(const json& venue, const char* key) {
    // The contains test has to come first, because operator[] on a const json object must not be
    // used with a missing key.
    return venue.contains(key) && venue[key].is_string() ? venue[key].get<std::string>() : std::string();
}

std::string upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The venues of the provider's answer in the shape the front end reads;
// entries that are not objects are dropped.
json venuesOf(const json& answer) {
    // An answer of any other shape gives an empty list, so the caller sees a document without
    // shows rather than an error.
    json venues = json::array();
    if (!answer.is_object() || !answer.contains("venues") || !answer["venues"].is_array())
        return venues;
    for (const auto& venue : answer["venues"]) {
        // Also needed for the code below: value() throws on anything that is not an object.
        if (!venue.is_object())
            continue;
        // A missing currency becomes null, whereas a missing country, city or date stays an empty
        // string.
        auto currency = upper(textOf(venue, "currency"));
        venues.push_back(
            {{"venue_name", textOf(venue, "venue_name")},
             {"city", textOf(venue, "city")},
             {"country", upper(textOf(venue, "country"))},
             {"date", textOf(venue, "date")},
             {"gross_fee", numberOrNull(venue.value("gross_fee", json()))},
             {"potential_walkout", numberOrNull(venue.value("potential_walkout", json()))},
             {"buyout_amount", numberOrNull(venue.value("buyout_amount", json()))},
             {"agent_commission_rate", numberOrNull(venue.value("agent_commission_rate", json()))},
             {"withholding_tax_rate", numberOrNull(venue.value("withholding_tax_rate", json()))},
             {"currency", currency.empty() ? json(nullptr) : json(currency)},
             {"deal_notes", textOf(venue, "deal_notes")}});
    }
    return venues;
}

// The callable behind analyze-tour-document. It keeps references to the settings, the pool and the
// provider settings, so these must outlive the registry it is added to.
class TourDocumentReader {
public:
    TourDocumentReader(const config::Settings& settings, db::Pool& pool, const ProviderSettings& providers,
                       storage::BlobStore blobs)
        : documents_(settings, pool, std::move(blobs)), providers_(providers) {}

    // Each step returns early on failure, cheapest first: session, field, document, provider. The
    // model is asked only once the bytes are in hand.
    FunctionOutcome operator()(const FunctionCall& call) const {
        if (!call.signedIn())
            return FunctionFailure{401, "Not authenticated"};
        const auto fileUrl = textField(call.body, "file_url");
        if (fileUrl.empty())
            return FunctionFailure{400, "file_url is required"};
        auto document = documents_.read(call, fileUrl);
        // The exact reason goes to the log alone. The caller gets one fixed message, so the answer
        // does not tell a missing object from a forbidden one or an expired token.
        if (auto* refused = std::get_if<LinkRefused>(&document)) {
            log::line("Functions",
                      std::string(kFunctionName) + ": refused the document link: " + refused->reason);
            return FunctionFailure{400, kRefusedLink};
        }
        json request = {{"prompt", prompt(today())},
                        {"response_json_schema", venueSchema()},
                        {"documents", json::array({inlineDocument(std::get<StoredDocument>(document))})}};
        auto answer = askModel(providers_, request, kFunctionName);
        // A provider failure is passed on unchanged, with the status and message that askModel
        // chose.
        if (auto* failure = std::get_if<FunctionFailure>(&answer))
            return *failure;
        // The model's answer is not forwarded as it came: venuesOf rebuilds each show field by
        // field, so unexpected fields are dropped and missing ones get their empty value.
        return json{{"venues", venuesOf(jsonOfAnswer(std::get<json>(answer)))}};
    }

private:
    // The day is taken in UTC, so around midnight it can differ from the caller's local date.
    // gmtime_r fills the local struct, which keeps simultaneous calls from sharing a buffer.
    static std::string today() {
        auto now = identity::nowSeconds();
        std::time_t t = static_cast<std::time_t>(now);
        std::tm utc{};
        gmtime_r(&t, &utc);
        // Ten characters such as "2025-03-09" plus the terminating NUL.
        char text[11];
        std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
        return text;
    }

    StoredDocumentReader documents_;
    const ProviderSettings& providers_;
};

} // namespace

void registerDocumentFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                               const ProviderSettings& providers, const std::string& storageDir) {
    // The storage directory must be the one uploads are written to, since the blob keys found in
    // the database are looked up there.
    registry.add(kFunctionName,
                 TourDocumentReader(settings, pool, providers, storage::BlobStore(storageDir)));
}

} // namespace tv::functions
