#pragma once
#include <string>
#include <vector>

#include "http/Message.h"

namespace tv::http {

// The application's own scheme, local development hosts on any port, and the
// configured origins may call the server from a page.
bool originAllowed(const std::string& origin, const std::vector<std::string>& configured);

// Adds the CORS headers to a response for an allowed origin.
void addCorsHeaders(const Request& request, Response& response, const std::vector<std::string>& configured);

// Answer to a preflight OPTIONS request.
Response preflight(const Request& request, const std::vector<std::string>& configured);

} // namespace tv::http
