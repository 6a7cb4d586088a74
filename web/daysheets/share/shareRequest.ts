// Share links of day sheets: the sections a link may show, the expiry choices, the requests the dialog sends
// to the backend's share function and the lines its list of active links shows.

export const SHARE_SECTIONS = [
  { key: 'include_schedule', label: 'Schedule', help: 'Times, activities, descriptions. Items not marked "everyone" stay private.' },
  { key: 'include_notes', label: 'Notes', help: 'Free-text notes for the day.' },
  { key: 'include_venue', label: 'Venue info', help: 'Address, phone, wifi, parking, etc.' },
  { key: 'include_travel', label: 'Travel', help: 'Flights, trains, buses, refs, times.' },
  { key: 'include_accommodation', label: 'Accommodation', help: 'Hotel, check-in/out, refs.' },
  { key: 'include_contacts', label: 'Contacts', help: 'Promoter, venue, etc. — phone & email.' },
  { key: 'include_guests', label: 'Guest list', help: 'Confirmed guests + pass types.' },
] as const;

export type ShareSectionKey = (typeof SHARE_SECTIONS)[number]['key'];
export type ShareOptions = Record<ShareSectionKey, boolean>;

export const EXPIRY_CHOICES = [
  { value: '7d', label: '7 days' },
  { value: '30d', label: '30 days' },
  { value: '18m', label: '18 months' },
  { value: 'never', label: 'Never' },
] as const;

export type ExpiryChoice = (typeof EXPIRY_CHOICES)[number]['value'];

export const allSectionsTicked = (): ShareOptions =>
  Object.fromEntries(SHARE_SECTIONS.map((section) => [section.key, true])) as ShareOptions;

export type ShareRequest =
  | { action: 'list'; tour_id: string; venue_id: string }
  | {
      action: 'create';
      tour_id: string;
      venue_ids: string[];
      share_options: ShareOptions;
      password: string | null;
      is_locked: boolean;
      expires_in: ExpiryChoice;
    }
  | { action: 'revoke'; share_id: string };

export interface ShareEntry {
  id: string;
  share_options: Partial<ShareOptions>;
  day_count?: number;
  is_locked: boolean;
  has_password: boolean;
  expires_at: string | null;
  view_count: number;
  last_viewed_at: string | null;
}

export interface ShareForm {
  tourId: string;
  dayIds: readonly string[];
  options: ShareOptions;
  password: string;
  locked: boolean;
  expiresIn: ExpiryChoice;
}

/** The password a "create" request of any kind sends: trimmed, at most 64 characters; blank goes as null. */
export function sharePasswordToSend(typed: string): string | null {
  const password = [...typed.trim()].slice(0, 64).join('');
  return password === '' ? null : password;
}

/** The "create" request of the form: a password of blanks (or none) goes as null. */
export function createRequest(form: ShareForm): ShareRequest {
  return {
    action: 'create',
    tour_id: form.tourId,
    venue_ids: [...form.dayIds],
    share_options: { ...form.options },
    password: sharePasswordToSend(form.password),
    is_locked: form.locked,
    expires_in: form.expiresIn,
  };
}

/** Why "Generate share link" is disabled, or null when it is not. */
export function generateHint(options: ShareOptions, dayCount: number): string | null {
  if (!SHARE_SECTIONS.some((section) => options[section.key])) return 'Pick at least one section to include.';
  if (dayCount === 0) return 'Pick at least one day to include.';
  return null;
}

export interface ShareCallSettings {
  backendUrl: string;
  publicKey: string;
  /** The signed-in user's current access token, or null. */
  accessToken: () => Promise<string | null>;
  fetch?: typeof fetch;
}

/** POSTs a request to the backend's day-sheet share function; fails with the answer's error, else "HTTP " + status. */
export function callShareFunction<T = unknown>(request: ShareRequest, settings: ShareCallSettings): Promise<T> {
  return postShareFunction<T>('share-daysheet-token', request, settings);
}

/** POSTs a request to a share function of the backend (day sheets, budgets) with the session's token. */
export async function postShareFunction<T = unknown>(name: string, request: object, settings: ShareCallSettings): Promise<T> {
  const token = await settings.accessToken();
  if (!token) throw new Error('Not authenticated');
  const response = await (settings.fetch ?? fetch)(settings.backendUrl.replace(/\/+$/, '') + '/functions/v1/' + name, {
    method: 'POST',
    headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json', apikey: settings.publicKey },
    body: JSON.stringify(request),
  });
  const body = (await response.json().catch(() => null)) as { error?: unknown } | null;
  if (!response.ok) throw new Error(typeof body?.error === 'string' && body.error ? body.error : 'HTTP ' + response.status);
  return body as T;
}

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;

const shortDate = (iso: string) => new Date(iso).toLocaleDateString('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });

/** Any active link's expiry and views, and when it was last opened: "Expires 5 Jul 2025 • 1 view", "Not yet viewed". */
export function shareUseLines(entry: Pick<ShareEntry, 'expires_at' | 'view_count' | 'last_viewed_at'>): { expiry: string; lastViewed: string } {
  return {
    expiry: 'Expires ' + (entry.expires_at ? shortDate(entry.expires_at) : 'Never') + ' • ' + plural(entry.view_count ?? 0, 'view'),
    lastViewed: entry.last_viewed_at ? 'Last viewed ' + new Date(entry.last_viewed_at).toLocaleString('en-GB') : 'Not yet viewed',
  };
}

/** The lines of an active day-sheet link: "3 sections", "Expires 5 Jul 2025 • 1 view", "Not yet viewed". */
export function shareEntryLines(entry: ShareEntry): { sections: string; expiry: string; lastViewed: string } {
  const sections = SHARE_SECTIONS.filter((section) => entry.share_options?.[section.key]).length;
  return { sections: plural(sections, 'section'), ...shareUseLines(entry) };
}
