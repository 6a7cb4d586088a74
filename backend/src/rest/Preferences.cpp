/*
 * Parses the Prefer header into plain fields and, for a given kind of request, tells which
 * preferences it cannot honour and which it did. Parsing knows nothing of the request, so it keeps
 * unrecognised items as written; unfulfilled and applied later judge the same parsed value against
 * a target. Neither method changes the value.
 */
#include "rest/Preferences.h"

#include <set>

#include "rest/Text.h"

namespace tv::rest {

Preferences parsePreferences(const std::string* header) {
    Preferences p;
    if (!header)
        return p;
    // Only these keys are checked for repetition; another key given twice just lands in unknown
    // twice.
    static const std::set<std::string> kOneValue{"return",   "count",        "resolution", "tx",
                                                 "handling", "max-affected", "missing",    "params"};
    std::set<std::string> seen;
    std::size_t start = 0;
    while (start <= header->size()) {
        auto end = header->find(',', start);
        if (end == std::string::npos)
            end = header->size();
        std::string item = trimSpaces(header->substr(start, end - start));
        start = end + 1;
        if (item.empty())
            continue;
        auto eq = item.find('=');
        std::string key = trimSpaces(item.substr(0, eq)),
                    value = eq == std::string::npos ? "" : trimSpaces(item.substr(eq + 1));
        // The first repeated key is kept and parsing goes on, so a later value still overwrites
        // the earlier one: "tx=rollback, tx=commit" sets repeated to tx and leaves rollback false.
        // The caller has to look at repeated before relying on the other fields.
        if (kOneValue.count(key) && !seen.insert(key).second && !p.repeated)
            p.repeated = key;
        if (key == "return" && (value == "representation" || value == "minimal" || value == "headers-only")) {
            p.returnKind = value;
            p.returnGiven = true;
        } else if (key == "count" && (value == "exact" || value == "planned" || value == "estimated")) {
            p.countExact = true;
            p.countKind = value;
        } else if (key == "resolution" && value == "merge-duplicates") {
            p.resolution = Resolution::MergeDuplicates;
        } else if (key == "resolution" && value == "ignore-duplicates") {
            p.resolution = Resolution::IgnoreDuplicates;
        } else if (key == "tx" && (value == "commit" || value == "rollback")) {
            p.rollback = value == "rollback";
            p.txGiven = true;
        } else if (key == "max-affected" && nonNegativeInteger(value)) {
            p.maxAffected = nonNegativeInteger(value);
        } else if (key == "handling" && (value == "strict" || value == "lenient")) {
            p.strict = value == "strict";
        } else if (key == "missing" && value == "default") {
            p.missingDefault = true;
        } else if (key == "params" && value == "single-object") {
            // Honoured only by a call with a JSON body; anything else counts it unimplemented.
            p.singleObjectParams = true;
            p.unknown.push_back(item);
        } else {
            // A known key with a value not matched above, such as count=some, ends here too.
            p.unknown.push_back(item);
        }
    }
    return p;
}

// The parser put params=single-object into unknown as well, so that other targets report it; for a
// POST call it is filtered out again here.
std::vector<std::string> Preferences::unfulfilled(Target target) const {
    std::vector<std::string> out;
    for (const auto& item : unknown)
        if (target != Target::Call || !singleObjectParams || item.rfind("params", 0) != 0)
            out.push_back(item);
    return out;
}

// Items come out in the fixed order below, not the header's. For "max-affected=5, handling=strict,
// return=minimal" an update gives "return=minimal, handling=strict, max-affected=5", while a read
// gives only "handling=strict". The text is empty when nothing applies.
std::string Preferences::applied(Target target) const {
    bool writes = target == Target::Insert || target == Target::Change;
    bool calls = target == Target::Call || target == Target::ReadCall;
    std::string out;
    auto add = [&](const std::string& item) { out += (out.empty() ? "" : ", ") + item; };
    // A call answers its rows or nothing; it has no headers-only answer.
    if (returnGiven && (writes || (calls && returnKind != "headers-only")))
        add("return=" + returnKind);
    if (countExact)
        add("count=" + countKind);
    if (target == Target::Insert && resolution == Resolution::MergeDuplicates)
        add("resolution=merge-duplicates");
    if (target == Target::Insert && resolution == Resolution::IgnoreDuplicates)
        add("resolution=ignore-duplicates");
    if (target == Target::Insert && missingDefault)
        add("missing=default");
    if (target == Target::Call && singleObjectParams)
        add("params=single-object");
    if (strict)
        add("handling=strict");
    if (txGiven)
        add(rollback ? "tx=rollback" : "tx=commit");
    // The limit is reported only together with handling=strict; without it max-affected is parsed
    // but left out of the answer.
    if (strict && maxAffected && (target == Target::Change || target == Target::Call))
        add("max-affected=" + std::to_string(*maxAffected));
    return out;
}

} // namespace tv::rest
