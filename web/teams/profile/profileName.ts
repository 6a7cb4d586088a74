// The profile's full name as the form's two fields, and back.
export function splitFullName(fullName: string | null | undefined): { first_name: string; last_name: string } {
  const text = (fullName ?? '').trim();
  const blank = text.indexOf(' ');
  if (blank < 0) return { first_name: text, last_name: '' };
  return { first_name: text.slice(0, blank), last_name: text.slice(blank + 1).trim() };
}

export function joinFullName(first: string, last: string): string {
  return [first.trim(), last.trim()].filter(Boolean).join(' ');
}
