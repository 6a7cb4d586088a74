/*
 * Turns a list of events into iCalendar text. The writer builds one content line at a time and
 * hands it to the folding helper, which also adds the line end; free text is escaped before that,
 * so folding counts the octets that really go out. An event with a start moment is written as
 * timed, any other as whole days, whose dates are checked before they are written.
 */
#include "functions/builtin/CalendarDocument.h"

#include <chrono>
#include <cstdio>
#include <regex>

namespace tv::functions {

std::string escapeCalendarText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ';':
            out += "\\;";
            break;
        case ',':
            out += "\\,";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            // In a CRLF pair the CR is dropped and the LF that follows writes the break, so
            // "a\r\nb" gets one escaped break, not two. A lone CR counts as a break itself.
            if (i + 1 >= text.size() || text[i + 1] != '\n')
                out += "\\n";
            break;
        default:
            // Other control characters are not allowed in a TEXT value.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                out += c;
        }
    }
    return out;
}

std::string foldCalendarLine(const std::string& line) {
    std::string out;
    std::size_t used = 0;
    std::size_t limit = 75;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(line[i]);
        // The lead byte tells how many bytes the character has, so that it moves to the next line
        // whole.
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        // A character cut off at the end of the text must not count bytes that are not there.
        length = std::min(length, line.size() - i);
        // For 200 ASCII characters the physical lines carry 75, 74 and 51 of them.
        if (used + length > limit) {
            out += "\r\n ";
            used = 0;
            limit = 74; // the leading blank of a continuation counts
        }
        out.append(line, i, length);
        used += length;
        i += length;
    }
    return out + "\r\n";
}

std::optional<std::string> calendarDate(const std::string& isoDay) {
    static const std::regex form(R"(^(\d{4})-(\d{2})-(\d{2})$)");
    std::smatch m;
    if (!std::regex_match(isoDay, m, form))
        return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year{std::stoi(m[1])},
                                          std::chrono::month{static_cast<unsigned>(std::stoi(m[2]))},
                                          std::chrono::day{static_cast<unsigned>(std::stoi(m[3]))}};
    // The pattern checks digits only; this refuses days such as 2025-02-30.
    if (!day.ok())
        return std::nullopt;
    return m[1].str() + m[2].str() + m[3].str();
}

// Needs text that calendarDate has accepted, since substr and stoi throw on short or non-numeric
// input. Going through sys_days carries over month and year ends: 2025-12-31 gives 2026-01-01.
std::string nextCalendarDay(const std::string& isoDay) {
    const std::chrono::year_month_day day{
        std::chrono::year{std::stoi(isoDay.substr(0, 4))},
        std::chrono::month{static_cast<unsigned>(std::stoi(isoDay.substr(5, 2)))},
        std::chrono::day{static_cast<unsigned>(std::stoi(isoDay.substr(8, 2)))}};
    const std::chrono::year_month_day next{std::chrono::sys_days{day} + std::chrono::days{1}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(next.year()),
                  static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day()));
    return text;
}

std::string writeCalendarDocument(const std::string& name, const std::vector<CalendarEvent>& events,
                                  const std::string& stampUtc) {
    std::string out;
    auto line = [&](const std::string& text) { out += foldCalendarLine(text); };
    line("BEGIN:VCALENDAR");
    line("VERSION:2.0");
    line("PRODID:-//Tourvane//Tour calendar//EN");
    line("CALSCALE:GREGORIAN");
    line("METHOD:PUBLISH");
    line("X-WR-CALNAME:" + escapeCalendarText(name));
    for (const auto& event : events) {
        std::optional<std::string> first;
        if (event.startsAt.empty()) {
            first = calendarDate(event.firstDay);
            // Skipped before BEGIN:VEVENT is written, so a bad date leaves no half-open component
            // behind.
            if (!first)
                continue;
        }
        line("BEGIN:VEVENT");
        line("UID:" + escapeCalendarText(event.uid));
        line("DTSTAMP:" + stampUtc);
        if (first) {
            auto end = calendarDate(event.dayAfterLast);
            // DTEND is exclusive, so an end on or before the first day would cover nothing; the
            // event then lasts one day, 20250303 to 20250304. Comparing as text works because
            // yyyyMMdd sorts by date.
            if (!end || *end <= *first)
                end = calendarDate(nextCalendarDay(event.firstDay));
            line("DTSTART;VALUE=DATE:" + *first);
            line("DTEND;VALUE=DATE:" + *end);
        } else {
            // Moments go out as given, without a check of their form.
            line("DTSTART:" + event.startsAt);
            if (!event.endsAt.empty())
                line("DTEND:" + event.endsAt);
        }
        line("SUMMARY:" + escapeCalendarText(event.summary));
        if (!event.location.empty())
            line("LOCATION:" + escapeCalendarText(event.location));
        if (!event.description.empty())
            line("DESCRIPTION:" + escapeCalendarText(event.description));
        // Keeps the event from marking its time as busy in the subscriber's calendar.
        line("TRANSP:TRANSPARENT");
        line("END:VEVENT");
    }
    line("END:VCALENDAR");
    return out;
}

} // namespace tv::functions
