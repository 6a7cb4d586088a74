/*
 * Turns an Accept header into one of the answer forms served, reads the details of a plan request,
 * and renders a JSON array as CSV. negotiateMedia picks the form; planRequest reads the parameters
 * that follow a plan type and calls negotiateMedia again on the media type the plan is for. The
 * CSV side parses the JSON text, fixes the columns from the first row and writes the fields
 * through the quoting helpers. No state is kept between calls.
 */
#include "rest/MediaType.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cctype>
#include <vector>

#include "rest/Text.h"

namespace tv::rest {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for non-ASCII bytes.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

struct Range {
    std::string type;
    double quality = 1;
};

// A header name: quoted only when it holds a separator, a quote or a line break.
std::string csvName(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// A JSON value as PostgreSQL writes jsonb: a space after each colon and comma.
void appendJsonbText(std::string& out, const nlohmann::ordered_json& value) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            // The key goes through dump() so that it is quoted and escaped as JSON; {"a":[1,2]}
            // comes out as {"a": [1, 2]}.
            out.append(first ? "" : ", ").append(nlohmann::ordered_json(key).dump()).append(": ");
            appendJsonbText(out, item);
            first = false;
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            out.append(i ? ", " : "");
            appendJsonbText(out, value[i]);
        }
        out += ']';
    } else {
        out += value.dump();
    }
}

// A value as PostgreSQL writes a field of a row: null as nothing; quoted when
// empty or holding a comma, quote, backslash, parenthesis or white space, with
// quotes doubled and backslashes escaped.
std::string csvField(const nlohmann::ordered_json& value) {
    if (value.is_null())
        return "";
    std::string text;
    // An object is a JSON document, written as jsonb; a list (an array column) stays compact.
    if (value.is_string())
        text = value.get<std::string>();
    else if (value.is_object())
        appendJsonbText(text, value);
    else
        text = value.dump();
    // Empty text is not plain, so an empty string is written as two quotes and stays distinct from
    // null, which gave nothing above.
    bool plain = !text.empty() && std::none_of(text.begin(), text.end(), [](unsigned char c) {
        return c == ',' || c == '"' || c == '\\' || c == '(' || c == ')' || std::isspace(c);
    });
    if (plain)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += c;
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::variant<Media, errors::ApiError> negotiateMedia(const std::string* accept) {
    if (!accept || trimSpaces(*accept).empty())
        return Media::Json;
    std::vector<Range> ranges;
    std::size_t start = 0;
    // Items are split at commas outside quotes (a parameter may quote a comma).
    bool quoted = false;
    // The loop runs one step past the last character so that the end of the header closes the last
    // item as a comma would; the bounds tests keep that step from reading a character.
    for (std::size_t i = 0; i <= accept->size(); ++i) {
        if (i < accept->size() && (*accept)[i] == '"')
            quoted = !quoted;
        if (i < accept->size() && ((*accept)[i] != ',' || quoted))
            continue;
        std::string item = accept->substr(start, i - start);
        start = i + 1;
        Range r;
        auto semicolon = item.find(';');
        r.type = lower(trimSpaces(item.substr(0, semicolon)));
        while (semicolon != std::string::npos) {
            auto next = item.find(';', semicolon + 1);
            std::string param = trimSpaces(
                item.substr(semicolon + 1, next == std::string::npos ? next : next - semicolon - 1));
            // atof gives 0 for text that is not a number, so such an item is dropped below just
            // like one with q=0.
            if (param.rfind("q=", 0) == 0)
                r.quality = std::atof(param.c_str() + 2);
            semicolon = next;
        }
        if (!r.type.empty() && r.quality > 0)
            ranges.push_back(r);
    }
    // The sort must be stable: items of equal quality keep the header's order, so the client's
    // first choice wins. With "text/csv;q=0.5, application/json" the JSON item has quality 1 and
    // moves to the front.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.quality > b.quality; });
    // Types not listed here are passed over, so "application/geo+json, text/csv" still answers
    // CSV; the refusal comes only when no item matches.
    for (const auto& r : ranges) {
        if (r.type == "application/json" || r.type == "application/*" || r.type == "*/*" ||
            r.type == "application/vnd.pgrst.array+json")
            return Media::Json;
        if (r.type == "application/vnd.pgrst.object+json" || r.type == "application/vnd.pgrst.object")
            return Media::SingleObject;
        if (r.type == "text/csv" || r.type == "text/*")
            return Media::Csv;
        if (r.type == "application/vnd.pgrst.plan" || r.type == "application/vnd.pgrst.plan+json" ||
            r.type == "application/vnd.pgrst.plan+text")
            return Media::Plan;
    }
    return errors::unacceptableMediaType(trimSpaces(*accept));
}

PlanRequest planRequest(const std::string& accept) {
    PlanRequest plan;
    // The first plan type of the header and its parameters.
    auto at = lower(accept).find("application/vnd.pgrst.plan");
    if (at == std::string::npos)
        return plan;
    std::string item = accept.substr(at);
    plan.json = lower(item).rfind("application/vnd.pgrst.plan+json", 0) == 0;
    std::size_t semicolon = item.find(';');
    bool quoted = false;
    std::size_t start = semicolon;
    // A parameter runs from the semicolon at start to the next semicolon, comma or end outside
    // quotes. The first pass has i equal to start and only steps over that semicolon. For
    // "application/vnd.pgrst.plan+json; for="text/csv"; options=analyze|wal" the passes set
    // forMedia to text/csv, then analyze and wal.
    for (std::size_t i = semicolon; start != std::string::npos && i <= item.size(); ++i) {
        if (i < item.size() && item[i] == '"')
            quoted = !quoted;
        if (i < item.size() && (quoted || (item[i] != ';' && item[i] != ',')))
            continue;
        if (i > start) {
            std::string param = trimSpaces(item.substr(start + 1, i - start - 1));
            auto eq = param.find('=');
            std::string key = lower(trimSpaces(param.substr(0, eq)));
            std::string value = eq == std::string::npos ? "" : trimSpaces(param.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (key == "for" && !value.empty()) {
                plan.forMedia = lower(value);
                auto target = negotiateMedia(&plan.forMedia);
                const auto* answered = std::get_if<Media>(&target);
                // A plan of a plan is refused along with types that cannot be answered. Once
                // false, answerable stays false, whatever later parameters say.
                plan.answerable = plan.answerable && answered && *answered != Media::Plan;
            }
            if (key == "options")
                for (std::size_t from = 0; from <= value.size();) {
                    auto bar = value.find('|', from);
                    std::string option =
                        lower(value.substr(from, bar == std::string::npos ? bar : bar - from));
                    plan.analyze |= option == "analyze";
                    plan.verbose |= option == "verbose";
                    plan.settings |= option == "settings";
                    plan.buffers |= option == "buffers";
                    plan.wal |= option == "wal";
                    plan.answerable =
                        plan.answerable && (option.empty() || option == "analyze" || option == "verbose" ||
                                            option == "settings" || option == "buffers" || option == "wal");
                    // Going one past the end stops the loop after the last option. A trailing bar
                    // leaves one more empty option, which is accepted and sets nothing.
                    from = bar == std::string::npos ? value.size() + 1 : bar + 1;
                }
        }
        if (i < item.size() && item[i] == ',')
            break;
        start = i;
    }
    return plan;
}

std::string csvFromJsonArray(const std::string& jsonArray) {
    auto rows = nlohmann::ordered_json::parse(jsonArray, nullptr, false);
    // Parsing runs without exceptions, so broken JSON arrives as a discarded value. It gives empty
    // text, as does an empty array, which has no first object to take a header from.
    if (rows.is_discarded() || !rows.is_array() || rows.empty() || !rows.front().is_object())
        return "";
    std::vector<std::string> keys;
    for (const auto& [key, _] : rows.front().items())
        keys.push_back(key);
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i)
        out += (i ? "," : "") + csvName(keys[i]);
    for (const auto& row : rows) {
        out += "\n";
        // Fields follow the first row's keys: a key missing from a later row becomes null and so
        // an empty field, and a key only later rows have is left out.
        for (std::size_t i = 0; i < keys.size(); ++i)
            out += (i ? "," : "") + csvField(row.contains(keys[i]) ? row[keys[i]] : nullptr);
    }
    return out;
}

} // namespace tv::rest
