// The iCalendar text of the calendar feed: escaping, folding and the events.
#include <gtest/gtest.h>

#include "functions/builtin/CalendarDocument.h"

using namespace tv::functions;

TEST(CalendarText, EscapesWhatTheFormatReserves) {
    // A CRLF pair becomes one escaped newline, not two. Control characters such as the bell are
    // dropped, and UTF-8 letters pass through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"Leeds, GB", "Leeds\\, GB"},          {"a;b", "a\\;b"},
        {"back\\slash", "back\\\\slash"},      {"two\nlines", "two\\nlines"},
        {"windows\r\nline", "windows\\nline"}, {"bell\x07gone", "bellgone"},
        {"Café · Zürich", "Café · Zürich"},
    };
    for (const auto& [raw, escaped] : cases)
        EXPECT_EQ(escapeCalendarText(raw), escaped) << raw;
}

TEST(CalendarText, FoldsAt75OctetsWithoutSplittingACharacter) {
    // The line is 8 + 70 + 6 + 80 = 164 octets long, as each é takes two, so it needs at least
    // three physical lines.
    const std::string line = "SUMMARY:" + std::string(70, 'a') + "ééé" + std::string(80, 'b');
    const auto folded = foldCalendarLine(line);
    std::string unfolded;
    std::size_t start = 0;
    // Undoes the folding line by line; each physical line, the last included, must end in CRLF.
    while (start < folded.size()) {
        const auto end = folded.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const auto physical = folded.substr(start, end - start);
        EXPECT_LE(physical.size(), 75u);
        // No physical line starts inside a UTF-8 sequence.
        if (start > 0) {
            // Index 1 skips the space that marks a continuation line. A byte of the form 10xxxxxx
            // there would be the middle of a character.
            EXPECT_NE(static_cast<unsigned char>(physical[1]) & 0xC0, 0x80);
        }
        unfolded += start == 0 ? physical : physical.substr(1);
        start = end + 2;
    }
    EXPECT_EQ(unfolded, line);
}

// Dates are checked against the real calendar: February 30 is refused, and 2024 has its leap day.
// calendarDate drops the dashes, while nextCalendarDay keeps them.
TEST(CalendarDates, CheckedAndAdvancedAsCalendarDays) {
    EXPECT_EQ(calendarDate("2025-03-03"), "20250303");
    EXPECT_EQ(calendarDate("2025-02-30"), std::nullopt);
    EXPECT_EQ(calendarDate("TBC"), std::nullopt);
    EXPECT_EQ(calendarDate(""), std::nullopt);
    EXPECT_EQ(nextCalendarDay("2024-02-28"), "2024-02-29");
    EXPECT_EQ(nextCalendarDay("2025-12-31"), "2026-01-01");
}

TEST(CalendarDocument, WholeDayAndTimedEvents) {
    // With no end date the event lasts one day. DTEND is exclusive in iCalendar, so a show on
    // March 3 ends on March 4.
    CalendarEvent show{
        "d1@tourvane", "Band · O2, Academy", "Leeds, GB", "Tour: Spring", "2025-03-03", "", "", ""};
    // A given end date is written as it stands, without adding a day, so it must already be the
    // first day after the event.
    CalendarEvent holiday{"p1@tourvane", "Holiday", "", "", "2025-03-03", "2025-03-06", "", ""};
    CalendarEvent dentist{"p2@tourvane", "Dentist", "", "", "", "", "20250601T083000Z", ""};
    CalendarEvent undated{"d2@tourvane", "No date", "", "", "", "", "", ""};
    const auto ics = writeCalendarDocument("Tourvane", {show, holiday, dentist, undated}, "20250101T000000Z");
    EXPECT_EQ(ics.rfind("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", 0), 0u);
    EXPECT_NE(
        ics.find(
            "DTSTART;VALUE=DATE:20250303\r\nDTEND;VALUE=DATE:20250304\r\nSUMMARY:Band · O2\\, Academy\r\n"),
        std::string::npos);
    EXPECT_NE(ics.find("LOCATION:Leeds\\, GB\r\n"), std::string::npos);
    EXPECT_NE(ics.find("DTSTART;VALUE=DATE:20250303\r\nDTEND;VALUE=DATE:20250306\r\nSUMMARY:Holiday"),
              std::string::npos);
    // A timed event without an end gets no DTEND line: SUMMARY follows DTSTART directly.
    EXPECT_NE(ics.find("DTSTART:20250601T083000Z\r\nSUMMARY:Dentist"), std::string::npos);
    EXPECT_EQ(ics.find("No date"), std::string::npos);
    // "END:VCALENDAR" has 13 characters and its CRLF two more, hence 15.
    EXPECT_EQ(ics.substr(ics.size() - 15), "END:VCALENDAR\r\n");
    std::size_t begins = 0;
    for (auto at = ics.find("BEGIN:VEVENT"); at != std::string::npos; at = ics.find("BEGIN:VEVENT", at + 1))
        ++begins;
    // Three of the four events are written; the one with neither date nor time is left out.
    EXPECT_EQ(begins, 3u);
}
