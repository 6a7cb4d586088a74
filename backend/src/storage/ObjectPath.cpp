/*
 * Checks and normalises bucket ids, object names and listing prefixes. segments cuts the text at
 * slashes, checkSegment judges each piece, and joinedSegments puts them together again.
 * normaliseObjectName and normalisePrefix add their own limits around that, and splitBucketPath
 * combines the bucket and name checks for an address.
 */
#include "storage/ObjectPath.h"

#include <vector>

namespace tv::storage {
namespace {

constexpr std::size_t kMaxNameBytes = 1024;
constexpr std::size_t kMaxSegmentBytes = 255;

// Empty pieces are dropped, so "a//b/" gives a and b. The views point into raw, which must outlive
// them.
std::vector<std::string_view> segments(std::string_view raw) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= raw.size()) {
        auto slash = raw.find('/', start);
        auto end = slash == std::string_view::npos ? raw.size() : slash;
        if (end > start)
            out.push_back(raw.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return out;
}

std::optional<PathProblem> checkSegment(std::string_view segment) {
    if (segment == "." || segment == "..")
        return PathProblem{"The object name may not contain '.' or '..' segments"};
    if (segment.size() > kMaxSegmentBytes)
        return PathProblem{"A segment of the object name is too long"};
    // The bytes are read as unsigned, so those of UTF-8 letters, from 0x80 up, are not taken for
    // control characters.
    for (unsigned char c : segment) {
        if (c < 0x20 || c == 0x7f)
            return PathProblem{"The object name contains a control character"};
        if (c == '\\')
            return PathProblem{"The object name may not contain backslashes"};
    }
    return std::nullopt;
}

// The segments of `raw` joined by single slashes, or the first segment's problem.
std::variant<std::string, PathProblem> joinedSegments(std::string_view raw) {
    std::string out;
    for (auto segment : segments(raw)) {
        if (auto problem = checkSegment(segment))
            return *problem;
        if (!out.empty())
            out += '/';
        out.append(segment);
    }
    return out;
}

} // namespace

std::variant<std::string, PathProblem> normaliseObjectName(std::string_view raw) {
    // The limit applies to the text as it came in, before repeated slashes are dropped.
    if (raw.size() > kMaxNameBytes)
        return PathProblem{"The object name is too long"};
    // This test must come before the join, which would silently drop a leading slash and turn "/a"
    // into "a".
    if (!raw.empty() && raw.front() == '/')
        return PathProblem{"Absolute object names are not allowed"};
    auto joined = joinedSegments(raw);
    if (auto* name = std::get_if<std::string>(&joined); name && name->empty())
        return PathProblem{"The object name is empty"};
    return joined;
}

// Ids become folder names in BlobStore and the first part of its keys, so dots and slashes must
// stay excluded.
bool validBucketId(std::string_view id) {
    if (id.empty() || id.size() > 63)
        return false;
    for (unsigned char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

std::variant<BucketAndName, PathProblem> splitBucketPath(std::string_view raw) {
    // One leading slash is removed. "/uploads/a//b.txt" gives the bucket uploads and the name
    // a/b.txt, while "uploads//x" fails because the remaining name starts with a slash.
    if (!raw.empty() && raw.front() == '/')
        raw.remove_prefix(1);
    auto slash = raw.find('/');
    if (slash == std::string_view::npos)
        return PathProblem{"The address names no object"};
    auto bucket = raw.substr(0, slash);
    if (!validBucketId(bucket))
        return PathProblem{"The bucket name is not valid"};
    auto name = normaliseObjectName(raw.substr(slash + 1));
    if (auto* problem = std::get_if<PathProblem>(&name))
        return *problem;
    return BucketAndName{std::string(bucket), std::get<std::string>(std::move(name))};
}

std::variant<std::string, PathProblem> normalisePrefix(std::string_view raw) {
    if (raw.size() > kMaxNameBytes)
        return PathProblem{"The prefix is too long"};
    // Unlike an object name, a prefix may be empty or start with a slash: "/a/b/" becomes "a/b",
    // without the slash at its end.
    return joinedSegments(raw);
}

} // namespace tv::storage
