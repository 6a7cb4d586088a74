#pragma once
// A built front end (index.html and its assets) answered for the GET and HEAD
// requests no protocol claims, so that the public pages mailed links open
// (/confirm, /advance-form, /venues/verify) live at this server's address.
#include <optional>
#include <string>

#include "http/Message.h"

namespace tv::http {

// The file under `folder` that the path names, or index.html for one of the
// public page paths; nothing for other methods, other paths, paths leaving
// the folder and missing files.
std::optional<Response> servePublicPage(const Request& request, const std::string& folder);

} // namespace tv::http
