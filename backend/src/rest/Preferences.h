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
    bool countExact = false; // a count was asked for (countKind says which)
    std::string countKind;   // exact | planned (the planner's estimate) | estimated
    Resolution resolution = Resolution::None;
    bool rollback = false; // tx=rollback: run, answer, then roll the transaction back
    bool txGiven = false;
    std::optional<long long> maxAffected;
    bool strict = false;              // handling=strict
    bool missingDefault = false;      // missing=default (keys an object lacks take the column default)
    bool singleObjectParams = false;  // params=single-object: a call's JSON body is its one argument
    std::vector<std::string> unknown; // preferences this server does not implement
    // A preference taking one value given more than once (`tx=rollback, tx=commit`): which of
    // them would hold is not clear, so the request is refused.
    std::optional<std::string> repeated;

    // What a request does, for what it can honour: a read of rows (a table,
    // or a procedure called by GET), an insert, an update or delete, a
    // procedure called by POST.
    enum class Target { Read, Insert, Change, Call, ReadCall };
    // What this kind of request cannot honour of what was asked (refused with handling=strict).
    std::vector<std::string> unfulfilled(Target target) const;
    // The Preference-Applied value: what was asked for and honoured by this kind of request.
    std::string applied(Target target) const;
};

// header: the Prefer header's value, or nullptr when absent.
Preferences parsePreferences(const std::string* header);

} // namespace tv::rest
