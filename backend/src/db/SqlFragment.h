#pragma once
// The only way an identifier reaches SQL text: double-quoted, inner quotes
// doubled. Values never reach SQL text; they are bound as parameters.
#include <string>
#include <string_view>

namespace tv::db {

std::string quoteIdent(std::string_view name);

} // namespace tv::db
