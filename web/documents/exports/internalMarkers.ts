// Records carry bracketed markers that let the app find its own entries again (a merch push marks the cash
// line and budget notes it wrote with "[merch:…]"). They are for the app, not for people: every export writes
// its texts without them.

const MARKER = /\s*\[merch:[^\]]*\]/g;

/** `text` as people read it: without the app's markers, trimmed. */
export const withoutInternalMarkers = (text: string | null | undefined): string => (text ?? '').replace(MARKER, '').trim();

/** `text` without markers, left exactly as it is when it has none (its blanks may be layout). */
export const unmarked = (text: string): string => (text.includes('[merch:') ? withoutInternalMarkers(text) : text);
