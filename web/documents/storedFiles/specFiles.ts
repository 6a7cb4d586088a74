// Files of the bucket "venue-specs": each under its directory record's folder, named by the upload time
// and a safe form of the file's name.

export const VENUE_SPECS_BUCKET = 'venue-specs';

/** Every run of characters other than letters, digits, ".", "_" and "-" becomes "_". */
export function safeFileName(name: string): string {
  return name.replace(/[^A-Za-z0-9._-]+/g, '_');
}

/** The object path of a file shared for a venue: "<venue id>/<ms since 1970>-<safe name>". */
export function specObjectPath(venueId: string, fileName: string, now: number = Date.now()): string {
  return `${venueId}/${now}-${safeFileName(fileName)}`;
}
