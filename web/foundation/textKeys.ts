// E-mail addresses and artist names are compared without regard to case or surrounding blanks, everywhere.

/** The form such texts are compared in: trimmed and lower-cased; anything that is not text gives "". */
export function textKey(value: unknown): string {
  return typeof value === 'string' ? value.trim().toLowerCase() : '';
}

/** Whether two addresses are the same; an empty or missing address matches nothing, not even another empty one. */
export function sameEmail(a: unknown, b: unknown): boolean {
  const left = textKey(a);
  return left !== '' && left === textKey(b);
}
