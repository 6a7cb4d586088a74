#pragma once
// Pieces of SQL text built by the server. Values never reach SQL text; they
// are bound as parameters.
#include <string>
#include <string_view>

namespace tv::db {

// The only way an identifier reaches SQL text: double-quoted, inner quotes
// doubled.
std::string quoteIdent(std::string_view name);

// A timestamptz expression rendered the way clients read timestamps:
// ISO-8601 in UTC with milliseconds and "Z" (2026-03-01T10:00:00.000Z).
std::string isoTimestamp(std::string_view expression);
void appendIsoTimestamp(std::string& out, std::string_view expression);

} // namespace tv::db
