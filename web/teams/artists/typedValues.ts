// Values as forms hold them (text) and as records store them.

/** The decimal number typed; null when empty or unreadable. */
export function decimalOrNull(text: string): number | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

/** A stored value as a form field's text; empty for null or missing. */
export function fieldText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}
