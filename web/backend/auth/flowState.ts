// Mailed sign-in links (the password reset, the sign-up confirmation) come back with a whole session in the
// address's fragment. A page takes such a session only as the end of a flow this browser started: before
// the mail is asked for, a random state is kept here and written into the link's return address; the
// session is taken only when the address it lands on carries one of those states, and each state is used
// once. Anyone else's link with their own tokens (a sign-in forged into someone else's browser) never signs
// the page in. A reset link opened in another browser than the one that asked for it (the desktop program's
// mail opens in the system's browser) is held instead: the reset page names its account and sets that
// account's password only when the user asks, without signing this browser in.

const STATES_KEY = 'auth_flow_states';
const STATE_PARAMETER = 'flow';
/** Longest a mailed link stays valid; a state older than this can no longer be answered. */
const STATE_LIFETIME_MS = 24 * 60 * 60 * 1000;
const MAX_STATES = 10;

interface KeptState {
  state: string;
  expires: number;
}

function readStates(now: number): KeptState[] {
  try {
    const parsed: unknown = JSON.parse(window.localStorage.getItem(STATES_KEY) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    return parsed.filter((item): item is KeptState => typeof item?.state === 'string' && typeof item?.expires === 'number' && item.expires > now);
  } catch {
    return [];
  }
}

function writeStates(states: KeptState[]): void {
  try {
    if (states.length) window.localStorage.setItem(STATES_KEY, JSON.stringify(states));
    else window.localStorage.removeItem(STATES_KEY);
  } catch (error) {
    console.warn('[Auth] Could not keep the sign-in flow state:', error);
  }
}

function randomState(): string {
  const bytes = new Uint8Array(24);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** The return address of a mailed link, carrying a new state that this browser keeps until the link comes back. */
export function returnAddressOfNewFlow(address: string, now = Date.now()): string {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return address;
  }
  const state = randomState();
  writeStates([...readStates(now), { state, expires: now + STATE_LIFETIME_MS }].slice(-MAX_STATES));
  url.searchParams.set(STATE_PARAMETER, state);
  return url.toString();
}

/**
 * Whether the address a session arrived at ends a flow this browser started (its state is kept and not
 * expired). The state is spent either way: a link works once.
 */
export function endsStartedFlow(url: URL, now = Date.now()): boolean {
  const state = url.searchParams.get(STATE_PARAMETER);
  if (!state) return false;
  const states = readStates(now);
  const kept = states.some((item) => item.state === state);
  writeStates(states.filter((item) => item.state !== state));
  return kept;
}

/** The session of a reset link this browser did not ask for, held for the reset page. */
export interface HeldRecoveryLink {
  accessToken: string;
  refreshToken: string;
  /** The account the link resets, as its token names it (shown to the user before anything is changed). */
  email: string | null;
}

let heldRecoveryLink: HeldRecoveryLink | null = null;

function emailInToken(token: string): string | null {
  try {
    const payload = token.split('.')[1] ?? '';
    const json = atob(payload.replace(/-/g, '+').replace(/_/g, '/').padEnd(Math.ceil(payload.length / 4) * 4, '='));
    const email = (JSON.parse(json) as { email?: unknown }).email;
    return typeof email === 'string' && email ? email : null;
  } catch {
    return null;
  }
}

function removeFragmentFromAddress(): void {
  try {
    window.history.replaceState(window.history.state, '', window.location.pathname + window.location.search);
  } catch (error) {
    console.warn('[Auth] Could not clear the link from the address:', error);
  }
}

/** The reset link held for the reset page, if one arrived in this page's address. */
export function heldRecoveryAccount(): { email: string | null } | null {
  return heldRecoveryLink ? { email: heldRecoveryLink.email } : null;
}

/** Hands the held reset link over once (a link works once). */
export function takeHeldRecoveryLink(): HeldRecoveryLink | null {
  const link = heldRecoveryLink;
  heldRecoveryLink = null;
  return link;
}

/** Whether a link's fragment holds a session this page may take. */
export function acceptsSessionFromLink(url: URL, params: Record<string, string>): boolean {
  if (!params.access_token || !params.refresh_token) return false;
  if (endsStartedFlow(url)) return true;
  if (params.type === 'recovery' && url.pathname.endsWith('/reset-password')) {
    heldRecoveryLink = { accessToken: params.access_token, refreshToken: params.refresh_token, email: emailInToken(params.access_token) };
    removeFragmentFromAddress();
    console.warn('[Auth] Holding a reset link this browser did not ask for: the page names its account before using it');
    return false;
  }
  console.warn('[Auth] Ignoring a session in the address: this browser did not ask for the link');
  return false;
}
