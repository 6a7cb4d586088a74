#pragma once
// An iCalendar (RFC 5545) document of whole-day and timed events, as calendar
// apps subscribe to it: CRLF line ends, text escaped, lines folded at 75
// octets without splitting a UTF-8 character.
//
//   CalendarEvent day{"date-1@tourvane", "Artist · O2 Academy", "Leeds, GB", "Tour: Spring", "2025-03-03"};
//   std::string ics = writeCalendarDocument("Tourvane", {day}, "20250101T000000Z");
#include <optional>
#include <string>
#include <vector>

namespace tv::functions {

struct CalendarEvent {
    std::string uid;
    std::string summary;
    std::string location;
    std::string description;
    // Whole days: the first day and the day after the last ("yyyy-MM-dd"; an
    // empty end means one day). Timed: UTC moments "yyyyMMddTHHmmssZ".
    std::string firstDay;
    std::string dayAfterLast;
    std::string startsAt;
    std::string endsAt;
};

// Backslash, semicolon, comma and line breaks of a TEXT value escaped.
std::string escapeCalendarText(const std::string& text);
// One content line folded to 75 octets per physical line, CRLF-terminated.
std::string foldCalendarLine(const std::string& line);
// "yyyy-MM-dd" -> "yyyyMMdd"; nothing when the text is not such a date.
std::optional<std::string> calendarDate(const std::string& isoDay);
// The day after "yyyy-MM-dd" (calendar arithmetic), same form.
std::string nextCalendarDay(const std::string& isoDay);

std::string writeCalendarDocument(const std::string& name, const std::vector<CalendarEvent>& events,
                                  const std::string& stampUtc);

} // namespace tv::functions
