import { afterEach, describe, expect, it } from 'vitest';
import { acceptsSessionFromLink, endsStartedFlow, heldRecoveryAccount, returnAddressOfNewFlow, takeHeldRecoveryLink } from './flowState';

const TOKENS = { access_token: 'a.b.c', refresh_token: 'r1', type: 'recovery' };
const HOUR = 3600 * 1000;

afterEach(() => window.localStorage.clear());

describe('sessions carried by a mailed link', () => {
  it('takes one only where this browser asked for the link, and only once', () => {
    const asked = new URL(returnAddressOfNewFlow('https://tourvane.example/reset-password'));
    expect(asked.pathname).toBe('/reset-password');
    const cases: [string, URL, Record<string, string>, boolean][] = [
      ['a forged link without a state', new URL('https://tourvane.example/landing'), TOKENS, false],
      ['a forged link with a made-up state', new URL('https://tourvane.example/landing?flow=0123abcd'), TOKENS, false],
      ['the state in the fragment, not the query', new URL('https://tourvane.example/landing#flow=' + asked.searchParams.get('flow')), TOKENS, false],
      ['the link this browser asked for, without a whole session', asked, { access_token: 'a.b.c' }, false],
      ['the link this browser asked for', asked, TOKENS, true],
      ['the same link a second time', asked, TOKENS, false],
    ];
    for (const [what, url, params, accepted] of cases) expect(acceptsSessionFromLink(url, params), what).toBe(accepted);
  });

  it('keeps several flows apart and lets a state expire', () => {
    const start = Date.now();
    const first = new URL(returnAddressOfNewFlow('https://tourvane.example/confirm', start));
    const second = new URL(returnAddressOfNewFlow('https://tourvane.example/reset-password', start + HOUR));
    expect(first.searchParams.get('flow')).not.toBe(second.searchParams.get('flow'));
    expect(endsStartedFlow(second, start + 2 * HOUR)).toBe(true);
    expect(endsStartedFlow(first, start + 25 * HOUR)).toBe(false);
  });

  it('holds a reset link this browser did not ask for, naming its account, and takes no session from it', () => {
    const payload = btoa(JSON.stringify({ sub: 'u1', email: 'zoe@example.com' })).replace(/=+$/, '');
    const link = { access_token: `h.${payload}.s`, refresh_token: 'r2', type: 'recovery' };
    window.history.replaceState(null, '', '/reset-password#access_token=secret');
    const cases: [string, URL, Record<string, string>, { email: string | null } | null][] = [
      ['a sign-in link elsewhere', new URL('https://tourvane.example/landing'), link, null],
      ['a session of another kind on the reset page', new URL('https://tourvane.example/reset-password'), { ...link, type: 'magiclink' }, null],
      ['a reset link on the reset page', new URL('https://tourvane.example/reset-password'), link, { email: 'zoe@example.com' }],
      ['a reset link whose token names nobody', new URL('https://tourvane.example/reset-password'), { ...link, access_token: 'not-a-token' }, { email: null }],
    ];
    for (const [what, url, params, held] of cases) {
      takeHeldRecoveryLink();
      expect(acceptsSessionFromLink(url, params), what).toBe(false);
      expect(heldRecoveryAccount(), what).toEqual(held);
    }
    expect(window.location.hash).toBe('');
    expect(takeHeldRecoveryLink()).toEqual({ accessToken: 'not-a-token', refreshToken: 'r2', email: null });
    expect(takeHeldRecoveryLink(), 'a held link is handed over once').toBeNull();
  });

  it('leaves an address it cannot read as it is', () => {
    expect(returnAddressOfNewFlow('/confirm')).toBe('/confirm');
    expect(window.localStorage.getItem('auth_flow_states')).toBeNull();
  });
});
