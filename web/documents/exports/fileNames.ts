// Export file names: each report builds its own; every name is cleaned before a file is written, because
// the desktop's file service and the browser both refuse (or misplace) names with path characters.

const UNSAFE_FILE_NAME_CHARACTERS = /[/\\:*?"<>|]/g;

export function sanitiseFileName(name: string): string {
  return name.replace(UNSAFE_FILE_NAME_CHARACTERS, '-');
}

/** The text after the name's last "." (the whole name when it has none). */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot === -1 ? name : name.slice(dot + 1);
}

/**
 * A report's file name from its parts (artist, tour, venue, date, …): empty parts left out, the rest joined
 * with " - " and cleaned, then the extension.
 */
export function exportFileName(parts: Array<string | null | undefined>, extension: string): string {
  const stem = parts.map((part) => (part ?? '').trim()).filter(Boolean).join(' - ') || 'export';
  return sanitiseFileName(stem) + '.' + extension;
}
