// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { runOAuthCallback, type OAuthCallbackDeps, type OAuthCallbackInput, type OAuthView } from './oauthCallbackFlow';

function harness(overrides: Partial<OAuthCallbackDeps> = {}, pending: string | null = null) {
  const views: OAuthView[] = [];
  const deps: OAuthCallbackDeps = {
    depositCode: vi.fn(async () => ({ data: { ok: true }, error: null })),
    connectProvider: vi.fn(async () => ({ data: { success: true, connected_email: 'tm@example.com' }, error: null })),
    readPendingProvider: () => pending,
    removePendingProvider: vi.fn(),
    answerOpener: vi.fn(),
    show: (view) => views.push(view),
    goToProfileAfter: vi.fn(),
    ...overrides,
  };
  return { deps, views, last: () => views[views.length - 1] };
}

const input = (changes: Partial<OAuthCallbackInput>): OAuthCallbackInput => ({
  code: null,
  error: null,
  state: null,
  openedByAnotherWindow: false,
  insideDesktopApp: false,
  ...changes,
});

describe('relay for the desktop application (state present)', () => {
  it.each([
    [{ error: 'access_denied' }, undefined, 'OAuth error: access_denied'],
    [{}, undefined, 'No authorization code received'],
    [{ code: 'c' }, { data: null, error: {} }, 'Failed to relay code to the app'],
    [{ code: 'c' }, { data: { error: 'state expired' }, error: null }, 'state expired'],
    [{ code: 'c' }, { data: null, error: { message: 'Function not found' } }, 'Function not found'],
  ])('%j answered %j shows "%s"', async (changes, answer, message) => {
    const h = harness(answer ? { depositCode: vi.fn(async () => answer) } : {});
    await runOAuthCallback(input({ state: 's1', ...changes }), h.deps);
    expect(h.last()).toEqual({ status: 'error', message, relay: true });
    expect(h.deps.goToProfileAfter).not.toHaveBeenCalled();
  });

  it('deposits {state, code} and reports success', async () => {
    const h = harness();
    await runOAuthCallback(input({ state: 's1', code: 'c1' }), h.deps);
    expect(h.deps.depositCode).toHaveBeenCalledWith({ state: 's1', code: 'c1' });
    expect(h.views.map((v) => v.status)).toEqual(['processing', 'success']);
  });
});

describe('pop-up and same window', () => {
  it('a pop-up hands code and error to its opener and shows nothing', async () => {
    const h = harness();
    await runOAuthCallback(input({ code: 'c1', openedByAnotherWindow: true }), h.deps);
    expect(h.deps.answerOpener).toHaveBeenCalledWith({ type: 'oauth_callback', code: 'c1', error: null });
    expect(h.views).toEqual([]);
  });

  it.each([
    [{ error: 'denied' }, 'gmail', 'OAuth error: denied', 3000, true],
    [{}, 'gmail', 'No authorization code received', 3000, true],
    [{ code: 'c', insideDesktopApp: true }, null, 'No pending OAuth request found', 3000, false],
  ])('%j with pending %s shows "%s" and returns to the profile', async (changes, pending, message, delay, removes) => {
    const h = harness({}, pending);
    await runOAuthCallback(input(changes), h.deps);
    expect(h.last()).toMatchObject({ status: 'error', message, relay: false });
    expect(h.deps.goToProfileAfter).toHaveBeenCalledWith(delay);
    expect((h.deps.removePendingProvider as ReturnType<typeof vi.fn>).mock.calls.length > 0).toBe(removes);
  });

  it('with a pending provider connects it, removes it and returns to the profile 2 s later', async () => {
    const h = harness({}, 'outlook');
    await runOAuthCallback(input({ code: 'c1' }), h.deps);
    expect(h.deps.connectProvider).toHaveBeenCalledWith({ provider: 'outlook', code: 'c1' });
    expect(h.deps.removePendingProvider).toHaveBeenCalled();
    expect(h.last()).toEqual({ status: 'success', message: 'Successfully connected tm@example.com', relay: false });
    expect(h.deps.goToProfileAfter).toHaveBeenCalledWith(2000);
  });

  it('a refused connection shows its reason, still removes the pending provider, and returns 3 s later', async () => {
    const h = harness({ connectProvider: vi.fn(async () => ({ data: { success: false, error: 'scope missing' }, error: null })) }, 'gmail');
    await runOAuthCallback(input({ code: 'c1' }), h.deps);
    expect(h.last()).toMatchObject({ status: 'error', message: 'scope missing' });
    expect(h.deps.removePendingProvider).toHaveBeenCalled();
    expect(h.deps.goToProfileAfter).toHaveBeenCalledWith(3000);
  });

  it('in a browser without a pending provider connects gmail in the relay layout and stays', async () => {
    const h = harness({ connectProvider: vi.fn(async () => ({ data: { success: true }, error: null })) });
    await runOAuthCallback(input({ code: 'c1' }), h.deps);
    expect(h.deps.connectProvider).toHaveBeenCalledWith({ provider: 'gmail', code: 'c1' });
    expect(h.last()).toEqual({ status: 'success', message: 'Successfully connected Gmail', relay: true });
    expect(h.deps.goToProfileAfter).not.toHaveBeenCalled();
  });
});
