// Connecting a Gmail mailbox: the consent address, then either the desktop relay (a pending sign-in the
// callback page fills through the web site, polled here) or a browser pop-up that hands the code back to
// this window. The backend exchanges the code; the redirect address sent with it is the one the consent
// request used.

import type { ConnectionStatus } from './connectionStatus';

export const REDIRECT_STORAGE_KEY = 'oauth_redirect_uri_auth';
export const MAIL_SCOPES = [
  'https://www.googleapis.com/auth/gmail.send',
  'https://www.googleapis.com/auth/gmail.readonly',
  'https://www.googleapis.com/auth/gmail.modify',
  'https://www.googleapis.com/auth/userinfo.email',
].join(' ');
export const DESKTOP_TIMEOUT_MS = 600000;
export const DESKTOP_POLL_MS = 3000;

export interface FunctionAnswer<T = Record<string, unknown>> {
  data: T | null;
  error: { message?: string } | null;
}

export interface MailSettings {
  mailOAuthClientId: string;
  mailAuthorizationEndpoint: string;
  productSiteUrl: string;
}

/** The consent address, or the name of the setting that is missing. */
export function consentAddress(settings: MailSettings, redirectUri: string): { url: string } | { missing: string } {
  if (!settings.mailOAuthClientId) return { missing: 'mailOAuthClientId' };
  if (!settings.mailAuthorizationEndpoint) return { missing: 'mailAuthorizationEndpoint' };
  const url = new URL(settings.mailAuthorizationEndpoint);
  const query: Record<string, string> = {
    client_id: settings.mailOAuthClientId,
    redirect_uri: redirectUri,
    response_type: 'code',
    scope: MAIL_SCOPES,
    access_type: 'offline',
    prompt: 'consent',
    include_granted_scopes: 'true',
  };
  for (const [key, value] of Object.entries(query)) url.searchParams.set(key, value);
  return { url: url.toString() };
}

export function missingSettingText(name: string): string {
  return 'Email sign-in is not configured: the setting ' + name + ' is not set.';
}

interface ConnectAnswer {
  success?: boolean;
  stage?: string;
  token_saved?: boolean;
  connected_email?: string;
  token_expires_at?: string;
  error?: string;
  error_message?: string;
  error_raw?: string;
  details?: string;
}


export interface ConnectDeps {
  settings: MailSettings;
  insideDesktop: boolean;
  origin: string;
  storeRedirect(uri: string): void;
  storedRedirect(): string | null;
  connect(body: { provider: 'gmail'; code: string; redirect_uri?: string }): Promise<FunctionAnswer<ConnectAnswer>>;
  readStatus(): Promise<ConnectionStatus | null>;
  alert(text: string): void;
  // Desktop relay
  startFlow(): Promise<FunctionAnswer<{ state?: string }>>;
  openInSystemBrowser(url: string): Promise<void>;
  openWindow(url: string, name?: string, features?: string): Window | null;
  readPendingCode(state: string): Promise<{ code: string | null; error?: string }>;
  deletePending(state: string): Promise<void>;
  wait(ms: number): Promise<void>;
  now(): number;
  cancelled(): boolean;
  onWaiting(waiting: boolean): void;
  // Pop-up
  waitForPopupMessage(popup: Window): Promise<{ code: string | null; error: string | null } | null>;
}

class ConnectFailure extends Error {}

/** Runs one connection; answers when it ended (connected, failed, cancelled). Never throws. */
export async function connectMailProvider(deps: ConnectDeps): Promise<void> {
  try {
    const redirect = (deps.insideDesktop ? deps.settings.productSiteUrl : deps.origin) + '/oauth-callback';
    const consent = consentAddress(deps.settings, redirect);
    if ('missing' in consent) throw new ConnectFailure(missingSettingText(consent.missing));
    deps.storeRedirect(redirect);
    if (deps.insideDesktop) await desktopRelay(deps, consent.url, redirect);
    else await popupFlow(deps, consent.url);
  } catch (error) {
    deps.alert('Connection failed: ' + (error instanceof Error ? error.message : String(error)));
  } finally {
    deps.onWaiting(false);
  }
}

async function desktopRelay(deps: ConnectDeps, consentUrl: string, redirect: string): Promise<void> {
  const started = await deps.startFlow();
  const state = started.data?.state;
  if (started.error || !state) throw new ConnectFailure(started.error?.message || 'Failed to start OAuth flow');
  const url = consentUrl + '&state=' + encodeURIComponent(state);
  try {
    await deps.openInSystemBrowser(url);
  } catch (error) {
    console.error('[mail] opening the system browser failed:', error);
    deps.openWindow(url);
  }
  deps.onWaiting(true);
  const start = deps.now();
  let code: string | null = null;
  while (!code) {
    if (deps.cancelled()) {
      await deps.deletePending(state);
      return;
    }
    if (deps.now() - start > DESKTOP_TIMEOUT_MS) {
      await deps.deletePending(state);
      throw new ConnectFailure('Sign-in timed out. Please try again.');
    }
    await deps.wait(DESKTOP_POLL_MS);
    const read = await deps.readPendingCode(state);
    if (read.error) console.error('[mail] reading the pending sign-in failed:', read.error);
    code = read.code;
  }
  const answer = await deps.connect({ provider: 'gmail', code, redirect_uri: redirect });
  await deps.deletePending(state);
  if (answer.error) throw new ConnectFailure(answer.error.message || 'Connection failed');
  if (answer.data?.success && answer.data.connected_email) {
    await deps.readStatus();
    deps.alert('✅ Successfully connected ' + answer.data.connected_email);
    return;
  }
  throw new ConnectFailure(answer.data?.error || answer.data?.error_message || 'Connection incomplete');
}

async function popupFlow(deps: ConnectDeps, consentUrl: string): Promise<void> {
  const popup = deps.openWindow(consentUrl, 'Gmail OAuth', 'width=600,height=700');
  if (!popup) throw new ConnectFailure('Popup blocked. Please allow popups for this site.');
  deps.onWaiting(true);
  const message = await deps.waitForPopupMessage(popup);
  if (!message) return;
  if (message.error && !message.code) {
    deps.alert('❌ OAuth error: ' + message.error);
    return;
  }
  if (!message.code) return;
  // The exchange must name the redirect address the consent request used.
  const redirect = deps.storedRedirect() ?? undefined;
  const answer = await deps.connect({ provider: 'gmail', code: message.code, ...(redirect ? { redirect_uri: redirect } : {}) });
  deps.alert(await popupOutcomeText(deps, answer));
}

async function popupOutcomeText(deps: ConnectDeps, answer: FunctionAnswer<ConnectAnswer>): Promise<string> {
  if (answer.error) return '❌ Connection failed: ' + (answer.error.message || 'Unknown error') + (answer.data?.details ? ' - ' + answer.data.details : '');
  const data = answer.data ?? {};
  if (data.success && data.stage === 'verified_persisted' && data.token_saved && data.connected_email && data.token_expires_at) {
    await deps.wait(500);
    const status = await deps.readStatus();
    const found = status?.connections.find((c) => c.provider === 'gmail' && c.token_saved);
    if (!found)
      return [
        '❌ Connection succeeded but not found in database after refresh.',
        'Backend response was valid, but getEmailConnectionStatus did not return the connection.',
        'See diagnostics for details.',
      ].join('\n');
    return ['✅ Successfully connected ' + found.connected_email, '', '✓ Token saved and verified', '✓ Expires: ' + new Date(found.token_expires_at ?? data.token_expires_at).toLocaleString()].join('\n');
  }
  return [
    '❌ ' + (data.error || data.error_message || 'Connection incomplete'),
    'Stage: ' + (data.stage || 'unknown'),
    'token_saved: ' + String(data.token_saved),
    'connected_email: ' + (data.connected_email || 'none'),
    'See diagnostics for details.',
    ...(data.error_raw ? ['Raw: ' + data.error_raw] : []),
  ].join('\n');
}
