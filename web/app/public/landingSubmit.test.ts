// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { failureMessage, submitLanding, type LandingFields, type LandingMode } from './landingSubmit';

const fields = (changes: Partial<LandingFields> = {}): LandingFields => ({
  email: 'crew@example.com',
  password: 'secret1',
  confirmation: 'secret1',
  fullName: '',
  ...changes,
});

function fakeAuth(overrides: Partial<Parameters<typeof submitLanding>[3]> = {}) {
  return {
    signIn: vi.fn(async () => ({ data: { user: { id: 'u1' } }, error: null })),
    signUp: vi.fn(async () => ({ data: { user: { id: 'u1' } }, error: null })),
    updateMe: vi.fn(async () => ({})),
    resetPassword: vi.fn(async () => ({ error: null })),
    ...overrides,
  };
}

describe('submitLanding', () => {
  it.each<[LandingMode, Partial<LandingFields>, boolean, string]>([
    ['signup', {}, false, 'You need an internet connection to create an account.'],
    ['forgot', {}, false, 'You need an internet connection to reset your password.'],
    ['signup', { confirmation: 'other' }, true, 'Passwords do not match'],
    ['signup', { password: '12345', confirmation: '12345' }, true, 'Password must be at least 6 characters'],
  ])('%s %j online=%s refuses with "%s" and sends nothing', async (mode, changes, online, message) => {
    const auth = fakeAuth();
    expect(await submitLanding(mode, fields(changes), online, auth)).toEqual({ kind: 'error', message });
    expect(auth.signUp).not.toHaveBeenCalled();
    expect(auth.resetPassword).not.toHaveBeenCalled();
  });

  it('signs in, also offline (the offline sign-in is the sign-in call itself)', async () => {
    const auth = fakeAuth();
    expect(await submitLanding('signin', fields(), false, auth)).toEqual({ kind: 'signedIn', message: 'Signed in! Redirecting...' });
    expect(auth.signIn).toHaveBeenCalledWith('crew@example.com', 'secret1');
  });

  it('signs up and names the profile when a full name is given; a failing profile update is ignored', async () => {
    const auth = fakeAuth({ updateMe: vi.fn(async () => Promise.reject(new Error('offline'))) });
    const outcome = await submitLanding('signup', fields({ fullName: ' Alex Morgan ' }), true, auth);
    expect(outcome).toEqual({ kind: 'signedUp', message: 'Account created! Check your email to verify.' });
    expect(auth.signUp).toHaveBeenCalledWith('crew@example.com', 'secret1', ' Alex Morgan ');
    expect(auth.updateMe).toHaveBeenCalledWith({ full_name: 'Alex Morgan' });
  });

  it('sends the reset e-mail', async () => {
    const auth = fakeAuth();
    expect(await submitLanding('forgot', fields(), true, auth)).toEqual({ kind: 'resetSent', message: 'Password reset email sent!' });
    expect(auth.resetPassword).toHaveBeenCalledWith('crew@example.com');
  });

  it.each([
    [{ message: 'Invalid login credentials' }, true, 'Invalid login credentials'],
    [{ message: 'TypeError: Failed to fetch' }, true, 'Network error. Check your internet connection.'],
    [{ message: 'network timeout' }, false, "Unable to sign in offline. Make sure you've logged in at least once while online."],
    [{}, true, 'An error occurred.'],
  ])('an answer with error %j (online=%s) shows "%s"', async (error, online, message) => {
    const auth = fakeAuth({ signIn: vi.fn(async () => ({ data: { user: null }, error })) });
    expect(await submitLanding('signin', fields(), online, auth)).toEqual({ kind: 'error', message });
  });

  it('a thrown failure and an answer without user are failures, never successes', async () => {
    const thrown = fakeAuth({ resetPassword: vi.fn(async () => Promise.reject(new Error('Failed to fetch'))) });
    expect(await submitLanding('forgot', fields(), true, thrown)).toEqual({
      kind: 'error',
      message: 'Network error. Check your internet connection.',
    });
    const empty = fakeAuth({ signIn: vi.fn(async () => ({ data: { user: null }, error: null })) });
    expect(await submitLanding('signin', fields(), true, empty)).toEqual({ kind: 'error', message: 'An error occurred.' });
  });
});

describe('failureMessage', () => {
  it.each([
    ['fetch failed', true, 'Network error. Check your internet connection.'],
    ['Email not confirmed', false, 'Email not confirmed'],
    [undefined, false, 'An error occurred.'],
  ])('%j online=%s → %s', (message, online, shown) => {
    expect(failureMessage(message, online)).toBe(shown);
  });
});
