/*
 * Turns JSON text into a value or the reason it was refused. readJson goes from cheap to costly:
 * the size, a flat scan of the nesting, the parse, then a scan for NUL escapes. Both scans walk
 * the raw text and track strings and escapes themselves, so they also run on text that is not
 * valid JSON.
 */
#include "http/JsonReader.h"

namespace tv::http {
namespace {

// The deepest nesting of arrays and objects in text, counted outside strings;
// stops counting once past `limit`. For valid JSON this is the depth of the
// value it parses to; invalid JSON fails the parse anyway.
bool nestsWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        // Brackets inside a string do not count, and an escaped quote does not end it.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth equal to the limit passes: with limit 2, "[[" is accepted and the third "["
            // stops the scan.
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

bool jsonHoldsNul(std::string_view text) {
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!inString) {
            inString = c == '"';
        } else if (escaped) {
            escaped = false;
            // An escaped backslash followed by u0000 is plain text: the second backslash uses up
            // the escape, so the u is not seen as one.
            if (c == 'u' && text.substr(i + 1, 4) == "0000")
                return true;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = false;
        }
    }
    return false;
}

std::string describe(JsonProblem problem) {
    switch (problem) {
    case JsonProblem::TooLarge:
        return "The JSON text is too large";
    case JsonProblem::TooDeep:
        return "The JSON text is nested too deeply";
    case JsonProblem::HoldsNul:
        return "The JSON text holds a NUL character (\\u0000), which no text can hold";
    case JsonProblem::Invalid:
        break;
    }
    return "The JSON text is not valid";
}

JsonRead readJson(std::string_view text, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes)
        return JsonProblem::TooLarge;
    if (!nestsWithin(text, limits.maxDepth))
        return JsonProblem::TooDeep;
    // With exceptions off, a failed parse comes back as a discarded value.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return JsonProblem::Invalid;
    // After the parse, so malformed text is reported as Invalid even if it also has the escape.
    if (jsonHoldsNul(text))
        return JsonProblem::HoldsNul;
    return JsonRead(std::move(parsed));
}

} // namespace tv::http
