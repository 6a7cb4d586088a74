/*
 * Finds the candidate most like a wanted name in two stages. Candidates are first scored by the
 * letter groups they share with it, which narrows the list, and the survivors are then ranked by
 * edit distance on the lowered names. The second stage alone decides the answer; the first only
 * decides who reaches it.
 */
#include "rest/NearestName.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace tv::rest {

namespace {

constexpr double kMinimumScore = 0.33;
constexpr std::size_t kRankedByDistance = 50; // the closest by letter groups, ranked again by edits

std::string lowered(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// How often each group of `size` letters occurs in the text, lowered and kept
// to letters, digits, spaces and commas, with a '-' marking each end.
std::map<std::string, int> letterGroups(const std::string& text, std::size_t size) {
    std::string padded = "-";
    for (unsigned char c : lowered(text))
        if (std::isalnum(c) || c == ' ' || c == ',')
            padded.push_back(static_cast<char>(c));
    padded.push_back('-');
    // Short text is padded to one full group, so the map is never empty and magnitude never
    // returns 0, which nearestName divides by.
    if (padded.size() < size)
        padded.append(size - padded.size(), '-');
    std::map<std::string, int> groups;
    for (std::size_t i = 0; i + size <= padded.size(); ++i)
        ++groups[padded.substr(i, size)];
    return groups;
}

double magnitude(const std::map<std::string, int>& groups) {
    double sum = 0;
    for (const auto& [_, n] : groups)
        sum += static_cast<double>(n) * n;
    return std::sqrt(sum);
}

// Counts single-byte insertions, deletions and replacements, keeping two rows of the table.
// previous[j] is the cost of turning the letters of a handled so far into the first j of b; the
// swap after each row leaves the result there, also when a is empty.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// 1 for equal texts, 0 when every letter of the longer one must change.
double similarity(const std::string& a, const std::string& b) {
    std::size_t longer = std::max(a.size(), b.size());
    return longer == 0 ? 1.0 : 1.0 - static_cast<double>(editDistance(a, b)) / static_cast<double>(longer);
}

using Scored = std::vector<std::pair<double, std::string>>;

void sortBest(Scored& scored) {
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
}

} // namespace

std::optional<std::string> nearestName(const std::vector<std::string>& candidates,
                                       const std::string& wanted) {
    const std::string key = lowered(wanted);
    for (const auto& c : candidates)
        if (lowered(c) == key)
            return c;
    // Groups of two are tried only when groups of three gave no candidate that also passed the
    // edit score.
    for (std::size_t size = 3; size >= 2; --size) {
        auto groups = letterGroups(wanted, size);
        double wantedMagnitude = magnitude(groups);
        Scored byGroups;
        for (const auto& c : candidates) {
            auto theirs = letterGroups(c, size);
            double shared = 0;
            for (const auto& [group, n] : groups)
                if (auto it = theirs.find(group); it != theirs.end())
                    shared += static_cast<double>(n) * it->second;
            // Cosine similarity of the group counts. For get_message and get_messages, 9 groups
            // are shared out of 10 and 11, giving 9 / sqrt(110), about 0.86; the edit score is
            // then 1 - 1/12, about 0.92.
            if (shared > 0)
                byGroups.emplace_back(shared / (wantedMagnitude * magnitude(theirs)), c);
        }
        sortBest(byGroups);
        if (byGroups.size() > kRankedByDistance)
            byGroups.resize(kRankedByDistance);
        Scored byEdits;
        for (const auto& [_, c] : byGroups)
            if (double score = similarity(lowered(c), key); score >= kMinimumScore)
                byEdits.emplace_back(score, c);
        sortBest(byEdits);
        if (!byEdits.empty())
            return byEdits.front().second;
    }
    return std::nullopt;
}

} // namespace tv::rest
