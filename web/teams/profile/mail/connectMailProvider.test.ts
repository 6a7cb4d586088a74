// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { connectMailProvider, consentAddress, type ConnectDeps } from './connectMailProvider';

const settings = { mailOAuthClientId: 'client-0042', mailAuthorizationEndpoint: 'https://consent.test/auth', productSiteUrl: 'https://site.test' };
const expiry = '2026-12-15T10:00:00Z';
const okAnswer = { data: { success: true, stage: 'verified_persisted', token_saved: true, connected_email: 'ada@mailbox.test', token_expires_at: expiry }, error: null };

function deps(over: Partial<ConnectDeps> = {}) {
  let clock = 0;
  let stored: string | null = null;
  const alerts: string[] = [];
  const d: ConnectDeps = {
    settings,
    insideDesktop: false,
    origin: 'http://app.test',
    storeRedirect: (uri) => { stored = uri; },
    storedRedirect: () => stored,
    connect: vi.fn(async () => okAnswer),
    readStatus: async () => ({ connections: [{ provider: 'gmail', connected_email: 'ada@mailbox.test', token_saved: true, token_expires_at: expiry }] }),
    alert: (text) => alerts.push(text),
    startFlow: async () => ({ data: { state: 's1' }, error: null }),
    openInSystemBrowser: vi.fn(async () => {}),
    openWindow: vi.fn(() => ({}) as Window),
    readPendingCode: vi.fn(async () => ({ code: 'c1' })),
    deletePending: vi.fn(async () => {}),
    wait: async (ms) => { clock += ms; },
    now: () => clock,
    cancelled: () => false,
    onWaiting: () => {},
    waitForPopupMessage: async () => ({ code: 'c1', error: null }),
    ...over,
  };
  return { d, alerts };
}

describe('consentAddress', () => {
  it.each([
    [{ ...settings, mailOAuthClientId: '' }, 'mailOAuthClientId'],
    [{ ...settings, mailAuthorizationEndpoint: '' }, 'mailAuthorizationEndpoint'],
  ])('names the unset setting %#', (given, missing) => {
    expect(consentAddress(given, 'http://app.test/oauth-callback')).toEqual({ missing });
  });

  it('carries the client, the redirect address and the offline consent', () => {
    const found = consentAddress(settings, 'http://app.test/oauth-callback');
    const url = new URL((found as { url: string }).url);
    expect(Object.fromEntries(url.searchParams)).toMatchObject({ client_id: 'client-0042', redirect_uri: 'http://app.test/oauth-callback', response_type: 'code', access_type: 'offline', prompt: 'consent', include_granted_scopes: 'true' });
    expect(url.searchParams.get('scope')?.split(' ')).toHaveLength(4);
  });
});

describe('connectMailProvider in a browser', () => {
  it('sends the stored redirect address with the code and reports the saved connection', async () => {
    const { d, alerts } = deps();
    await connectMailProvider(d);
    expect(d.connect).toHaveBeenCalledWith({ provider: 'gmail', code: 'c1', redirect_uri: 'http://app.test/oauth-callback' });
    expect(alerts[0].split('\n').slice(0, 3)).toEqual(['✅ Successfully connected ada@mailbox.test', '', '✓ Token saved and verified']);
  });

  it.each([
    ['the setting is unset', { settings: { ...settings, mailOAuthClientId: '' } }, 'Connection failed: Email sign-in is not configured: the setting mailOAuthClientId is not set.'],
    ['the pop-up is blocked', { openWindow: () => null }, 'Connection failed: Popup blocked. Please allow popups for this site.'],
    ['the provider answers an error', { waitForPopupMessage: async () => ({ code: null, error: 'access_denied' }) }, '❌ OAuth error: access_denied'],
    ['the backend refuses', { connect: async () => ({ data: null, error: { message: 'The mail provider refused the sign-in code' } }) }, '❌ Connection failed: The mail provider refused the sign-in code'],
    ['the status does not show it', { readStatus: async () => ({ connections: [] }) }, '❌ Connection succeeded but not found in database after refresh.'],
    ['the answer is incomplete', { connect: async () => ({ data: { success: false, stage: 'token_exchange', token_saved: false, error: 'Refused' }, error: null }) }, '❌ Refused\nStage: token_exchange\ntoken_saved: false'],
  ])('%s', async (_, over, text) => {
    const { d, alerts } = deps(over as Partial<ConnectDeps>);
    await connectMailProvider(d);
    expect(alerts[0].startsWith(text)).toBe(true);
  });
});

describe('connectMailProvider in the desktop shell', () => {
  it('relays through the product site, exchanges the code and deletes the pending sign-in', async () => {
    const { d, alerts } = deps({ insideDesktop: true });
    await connectMailProvider(d);
    expect(d.openInSystemBrowser).toHaveBeenCalledWith(expect.stringContaining('&state=s1'));
    expect(d.connect).toHaveBeenCalledWith({ provider: 'gmail', code: 'c1', redirect_uri: 'https://site.test/oauth-callback' });
    expect(d.deletePending).toHaveBeenCalledWith('s1');
    expect(alerts).toEqual(['✅ Successfully connected ada@mailbox.test']);
  });

  it.each([
    ['cancelled: the pending row goes, nothing is said', { cancelled: () => true }, []],
    ['no code within 10 minutes: timed out', { readPendingCode: async () => ({ code: null }) }, ['Connection failed: Sign-in timed out. Please try again.']],
    ['the flow does not start', { startFlow: async () => ({ data: null, error: { message: 'The mail provider is not configured (set TOURVANE_MAIL_PROVIDER_URL)' } }) }, ['Connection failed: The mail provider is not configured (set TOURVANE_MAIL_PROVIDER_URL)']],
  ])('%s', async (_, over, alertsExpected) => {
    const { d, alerts } = deps({ insideDesktop: true, ...(over as Partial<ConnectDeps>) });
    await connectMailProvider(d);
    expect(alerts).toEqual(alertsExpected);
    expect(d.connect).not.toHaveBeenCalled();
    if (!('startFlow' in over)) expect(d.deletePending).toHaveBeenCalledWith('s1');
  });

  it('falls back to a browser window when the system browser cannot open', async () => {
    const { d } = deps({ insideDesktop: true, openInSystemBrowser: async () => { throw new Error('no shell'); } });
    await connectMailProvider(d);
    expect(d.openWindow).toHaveBeenCalledWith(expect.stringContaining('state=s1'));
  });
});
