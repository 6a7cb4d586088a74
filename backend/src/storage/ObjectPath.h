#pragma once
// Object names inside a bucket, checked before anything else sees them.
// A name is a '/'-separated relative path: leading, trailing and repeated
// slashes are dropped (as the client does); "." and ".." segments, control
// characters, backslashes and over-long names are refused. Bytes on disk are
// never stored under these names, but names still travel into signed links,
// listings and logs, so every layer sees the same normal form.
//
//   normaliseObjectName("/a//b.png")  -> "a/b.png"
//   normaliseObjectName("a/../b")      -> refused
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tv::storage {

struct PathProblem {
    std::string message;
};

struct BucketAndName {
    std::string bucket;
    std::string name;
};

std::variant<std::string, PathProblem> normaliseObjectName(std::string_view raw);

// Bucket ids: lower-case letters, digits, '-' and '_', 1 to 63 characters.
bool validBucketId(std::string_view id);

// Splits "bucket/rest/of/name" into its bucket and normalised name.
std::variant<BucketAndName, PathProblem> splitBucketPath(std::string_view raw);

// Listing prefixes may be empty or end with '/'; the result has no leading or
// trailing slash ("" for the bucket's top level).
std::variant<std::string, PathProblem> normalisePrefix(std::string_view raw);

} // namespace tv::storage
