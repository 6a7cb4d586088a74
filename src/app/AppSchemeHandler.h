// Answers the web view's requests on the private application scheme from the embedded
// front-end files.
//
//     answer_application_request(files, "tourvane://localhost/")           // index.html
//     answer_application_request(files, "tourvane://localhost/some/route") // index.html too:
//                                                                          // the page's router
// A path is tried as given, then + ".html", then + "/index.html", then "index.html".
#pragma once

#include "context/embed/FrontEndFiles.h"
#include "platform/SchemeRequest.h"

#include <string>

namespace tourvane {

inline constexpr char const s_application_scheme[] = "tourvane";
inline constexpr char const s_application_origin[] = "tourvane://localhost";

// The application's own address for a page path ("index.html" -> "tourvane://localhost/index.html").
std::string application_address(std::string const& page);

// The path a request names: the address cut at "?" or "#", the origin removed (another origin
// gives an empty path), one trailing "/" dropped, percent-decoded, one leading "/" dropped.
std::string requested_asset_path(std::string const& address);

SchemeResponse answer_application_request(FrontEndFiles const&, std::string const& address);

} // namespace tourvane
