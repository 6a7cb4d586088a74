#pragma once
// The Prefer header as a plain value. Every preference this server honours
// is parsed here; anything else is remembered so that `handling=strict` can
// refuse it (PGRST122) instead of silently ignoring it.
#include <optional>
#include <string>
#include <vector>

namespace tv::rest {

enum class Resolution { None, MergeDuplicates, IgnoreDuplicates };

struct Preferences {
    std::string returnKind = "minimal"; // minimal | representation | headers-only
    bool returnGiven = false;
    bool countExact = false; // exact, planned and estimated are all answered exactly
    Resolution resolution = Resolution::None;
    bool rollback = false; // tx=rollback: run, answer, then roll the transaction back
    bool txGiven = false;
    std::optional<long long> maxAffected;
    bool strict = false;              // handling=strict
    bool missingDefault = false;      // missing=default (keys an object lacks take the column default)
    std::vector<std::string> unknown; // preferences this server does not implement

    // The Preference-Applied value: what was asked for and honoured.
    std::string applied() const;
};

// header: the Prefer header's value, or nullptr when absent.
Preferences parsePreferences(const std::string* header);

} // namespace tv::rest
