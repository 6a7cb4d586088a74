#pragma once
// Where an e-mail link may send the browser after it is opened. An address
// qualifies when its scheme, host and port equal those of the site address,
// of a configured origin or of a local development host, and its path lies
// under that base's path; anything else falls back to the site address, so a
// link cannot become an open redirect ("https://tourvane.app.evil.example"
// does not pass for "https://tourvane.app"). It must also be a page of the
// front end: never one of this server's own paths (storage, functions, REST,
// auth, share pages, calendar feeds) on any host, and never a path whose dot
// segments or escapes a browser would resolve elsewhere.
#include <optional>
#include <string>
#include <vector>

namespace tv::auth {

struct AddressParts {
    std::string scheme; // lower case
    std::string host;   // lower case; IPv6 in brackets
    int port = -1;      // explicit, else the scheme's default (http 80, https 443), else -1
    std::string path;   // "/" when empty
};

// Parses an absolute address; nothing for relative addresses, user-info
// ("user@host"), backslashes, spaces or control characters.
std::optional<AddressParts> parseAddress(const std::string& address);

// Same scheme, host and port, and the path at or below the base's path
// ("/reset" admits "/reset" and "/reset/x", not "/resetx").
bool withinBase(const AddressParts& address, const AddressParts& base);

std::string safeRedirect(const std::string& requested, const std::string& siteUrl,
                         const std::vector<std::string>& allowedOrigins);

} // namespace tv::auth
