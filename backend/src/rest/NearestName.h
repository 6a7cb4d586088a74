#pragma once
// The known name closest to one a request gave, for hints such as "Perhaps you
// meant to call the function public.get_messages". Names are compared as the
// REST dialect's reference server compares them: candidates sharing letter
// groups of three (else two) with the wanted name, ranked by edit distance,
// kept when at least a third of the longer name stays unchanged.
#include <optional>
#include <string>
#include <vector>

namespace tv::rest {

// The best candidate, or nullopt when none is close enough. Case is ignored; a
// candidate equal to the wanted name is answered at once.
std::optional<std::string> nearestName(const std::vector<std::string>& candidates, const std::string& wanted);

} // namespace tv::rest
