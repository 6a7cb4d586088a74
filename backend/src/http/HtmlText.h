#pragma once
// Text placed into HTML this server writes (mail bodies, share pages, the
// auth mails): the five characters that could open markup or end an
// attribute become entities.
//
//   escapeHtml("<b>\"Tom\" & 'Jo'</b>")
//   // "&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jo&#39;&lt;/b&gt;"
#include <string>
#include <string_view>

namespace tv::http {

std::string escapeHtml(std::string_view text);

} // namespace tv::http
