// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { invalidateModuleAccessCache, resolveModuleAccess, resolveModuleAccessBatch, resolveModuleAccessLocally } from './moduleAccess';
import { ALL_MODULES } from './modules';
import { castTables, people, SUPER_ADMIN_EMAILS } from './testing/cast';
import { createFakeWorld } from './testing/fakeWorld';
import type { Account } from './types';

afterEach(() => vi.restoreAllMocks());

function world(account: Account | null, options: { online?: boolean } = {}) {
  return createFakeWorld({ local: castTables(), server: castTables(), account, superAdminEmails: SUPER_ADMIN_EMAILS, ...options });
}

describe('resolveModuleAccessLocally', () => {
  it.each<[string, Account | null, string, string, boolean, string]>([
    ['nobody signed in', null, 'Nova', 'budgeting', false, 'Not authenticated'],
    ['a listed super administrator', people.listedSuper, 'Nova', 'merch', true, 'Super admin has full access'],
    ['an unknown artist', people.admin, 'Nobody', 'budgeting', false, 'Could not determine artist'],
    ['the owner', people.owner, 'Nova', 'advance', true, 'Artist owner has full access'],
    ['a stranger', people.stranger, 'Nova', 'budgeting', false, 'User is not a member of this artist'],
    ['an artist admin', people.admin, 'Nova', 'merch', true, 'Artist admin has full access'],
    ['an editor with the grant', people.editor, 'Nova', 'riders', true, 'Module access granted via user_module_access'],
    ['an editor without the grant', people.editor, 'Nova', 'merch', false, 'No merch module access for this user'],
    ['a viewer without grants', people.viewer, 'Nova', 'tourvane', false, 'No tourvane module access for this user'],
  ])('%s', async (_, who, artistName, moduleKey, allowed, reason) => {
    world(who, { online: false });
    await expect(resolveModuleAccessLocally(who?.id ?? 'x', artistName, 'ignored-tour', moduleKey)).resolves.toEqual({ allowed, reason, module: moduleKey });
  });

  it('answers a failed check as refused with its error', async () => {
    const w = world(people.editor, { online: false });
    w.throwingEntities.add('UserModuleAccess');
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(resolveModuleAccessLocally(people.editor.id, 'Nova', 't1', 'budgeting')).resolves.toEqual({
      allowed: false,
      reason: 'Permission check failed',
      module: 'budgeting',
      error: 'local user_module_access unavailable',
    });
  });
});

describe('resolveModuleAccess', () => {
  it('offline uses only local rows, ignores the tour id and answers repeats from the memo until invalidated', async () => {
    const w = world(people.editor, { online: false });
    const filter = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    await expect(resolveModuleAccess(people.editor.id, 'Nova', 'no-such-tour', 'budgeting')).resolves.toMatchObject({ allowed: true });
    w.local.user_module_access = [];
    await expect(resolveModuleAccess(people.editor.id, 'Nova', 'no-such-tour', 'budgeting')).resolves.toMatchObject({ allowed: true });
    invalidateModuleAccessCache();
    expect(filter).toHaveBeenCalledWith('[Permissions] Cache invalidated');
    await expect(resolveModuleAccess(people.editor.id, 'Nova', 'no-such-tour', 'budgeting')).resolves.toMatchObject({ allowed: false });
    expect(w.invokeFunction).not.toHaveBeenCalled();
    expect(w.backendCalls).toEqual([]);
  });

  it('online asks the backend function once per key and page life', async () => {
    const w = world(people.viewer);
    w.invokeFunction.mockResolvedValue({ data: { allowed: true, reason: 'Module access granted via user_module_access', module: 'merch' }, error: null });
    await expect(resolveModuleAccess(people.viewer.id, 'Nova', 't1', 'merch')).resolves.toMatchObject({ allowed: true });
    await resolveModuleAccess(people.viewer.id, 'Nova', 't1', 'merch');
    expect(w.invokeFunction).toHaveBeenCalledTimes(1);
    expect(w.invokeFunction).toHaveBeenCalledWith('resolveModuleAccess', { artist_name: 'Nova', tour_id: 't1', module_key: 'merch', debug: false });
  });

  it.each([
    ['an error answer', { data: null, error: { message: 'Function not found' } }],
    ['an answer without a verdict', { data: { message: 'hello' }, error: null }],
  ])('falls back to the local resolver on %s', async (_, reply) => {
    const w = world(people.editor);
    w.invokeFunction.mockResolvedValue(reply);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await expect(resolveModuleAccess(people.editor.id, 'Nova', 't1', 'riders')).resolves.toEqual({
      allowed: true,
      reason: 'Module access granted via user_module_access',
      module: 'riders',
    });
    expect(warn).toHaveBeenCalledWith('[Permissions] Edge Function not available, using client-side fallback:', expect.anything());
  });

  it('falls back when the call throws', async () => {
    const w = world(people.viewer);
    w.invokeFunction.mockRejectedValue(new Error('socket closed'));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await expect(resolveModuleAccess(people.viewer.id, 'Nova', 't1', 'budgeting')).resolves.toMatchObject({ allowed: false });
  });

  it('with debug skips the memo and logs details for a super administrator', async () => {
    const w = world(people.listedSuper);
    w.invokeFunction.mockResolvedValue({ data: { allowed: true, reason: 'Super admin has full access', module: 'merch', debug: { userId: 'u-super' } }, error: null });
    const info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    await resolveModuleAccess(people.listedSuper.id, 'Nova', 't1', 'merch', true);
    await resolveModuleAccess(people.listedSuper.id, 'Nova', 't1', 'merch', true);
    expect(w.invokeFunction).toHaveBeenCalledTimes(2);
    expect(info).toHaveBeenCalledWith('[Permissions Debug]', JSON.stringify({ userId: 'u-super' }));
  });

  it('keeps debug details to itself for other users away from the development host', async () => {
    const w = world(people.viewer);
    w.invokeFunction.mockResolvedValue({ data: { allowed: false, reason: 'x', module: 'merch', debug: { memberId: 'm' } }, error: null });
    const info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    await resolveModuleAccess(people.viewer.id, 'Nova', 't1', 'merch', true);
    expect(info).not.toHaveBeenCalledWith('[Permissions Debug]', expect.anything());
    w.state.developmentHost = true;
    await resolveModuleAccess(people.viewer.id, 'Nova', 't1', 'merch', true);
    expect(info).toHaveBeenCalledWith('[Permissions Debug]', expect.anything());
  });

  it('resolves a batch of keys into an object by key', async () => {
    world(people.editor, { online: false });
    const answers = await resolveModuleAccessBatch(people.editor.id, 'Nova', 't1', ALL_MODULES);
    expect(Object.keys(answers)).toEqual([...ALL_MODULES]);
    expect(Object.entries(answers).filter(([, answer]) => answer.allowed).map(([key]) => key)).toEqual(['budgeting', 'riders']);
  });
});
