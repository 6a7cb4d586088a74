// The calendar's choices kept on the device; unreadable values count as absent.
export const VIEW_MODE_KEY = 'calendar_view_mode';
export const PIN_KEY = 'always_open_calendar_list';
export const HIDDEN_ARTISTS_KEY = 'calendar_hidden_artists';
export const ARTIST_COLOURS_KEY = 'calendar_artist_colors';

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function write(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // The choice still holds while the page is open.
  }
}

function readJson<T>(key: string, valid: (value: unknown) => value is T, fallback: T): T {
  try {
    const value: unknown = JSON.parse(read(key) ?? 'null');
    return valid(value) ? value : fallback;
  } catch {
    return fallback;
  }
}

export const storedViewMode = (): 'month' | 'list' => (read(VIEW_MODE_KEY) === 'list' ? 'list' : 'month');
export const storedPin = (): boolean => read(PIN_KEY) === '1';
export const storedHiddenArtists = (): string[] =>
  readJson(HIDDEN_ARTISTS_KEY, (value): value is string[] => Array.isArray(value) && value.every((item) => typeof item === 'string'), []);
export const storedArtistColours = (): Record<string, string> =>
  readJson(ARTIST_COLOURS_KEY, (value): value is Record<string, string> => !!value && typeof value === 'object' && !Array.isArray(value), {});
