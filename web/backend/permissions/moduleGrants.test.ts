// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { getModuleAccessForMember, setModuleAccess } from './moduleGrants';
import { castTables } from './testing/cast';
import { createFakeWorld } from './testing/fakeWorld';

afterEach(() => vi.restoreAllMocks());

const modulesOf = (rows: Array<Record<string, unknown>>, memberId: string) =>
  rows.filter((row) => row.artist_member_id === memberId).map((row) => row.module).sort();

describe('module grants', () => {
  it.each([
    ['online from the backend', true, ['budgeting', 'merch']],
    ['offline from the local rows', false, ['budgeting', 'riders']],
  ])('getModuleAccessForMember reads %s', async (_, online, expected) => {
    const server = castTables();
    server.user_module_access = [{ id: 'x', artist_member_id: 'm-editor', module: 'budgeting' }, { id: 'y', artist_member_id: 'm-editor', module: 'merch' }];
    createFakeWorld({ server, local: castTables(), online });
    expect((await getModuleAccessForMember('m-editor')).sort()).toEqual(expected);
  });

  it('getModuleAccessForMember answers an empty list on a backend error', async () => {
    const w = createFakeWorld({ server: castTables(), local: castTables() });
    w.failingTables.add('user_module_access');
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(getModuleAccessForMember('m-editor')).resolves.toEqual([]);
  });

  it('setModuleAccess makes the grants exactly the given modules', async () => {
    const w = createFakeWorld({ server: castTables() });
    await setModuleAccess('m-editor', ['riders', 'merch']);
    expect(modulesOf(w.server.user_module_access, 'm-editor')).toEqual(['merch', 'riders']);
    expect(w.server.user_module_access.find((row) => row.module === 'riders')?.id).toBe('g2');
    await setModuleAccess('m-editor', []);
    expect(modulesOf(w.server.user_module_access, 'm-editor')).toEqual([]);
  });

  it('setModuleAccess refuses offline and unknown modules without touching the grants', async () => {
    createFakeWorld({ server: castTables(), online: false });
    await expect(setModuleAccess('m-editor', ['merch'])).rejects.toThrow('Setting module access requires internet connection');
    const w = createFakeWorld({ server: castTables() });
    await expect(setModuleAccess('m-editor', ['merch', 'payroll'])).rejects.toThrow('Unknown module: payroll');
    expect(modulesOf(w.server.user_module_access, 'm-editor')).toEqual(['budgeting', 'riders']);
  });

  it('a failed write is thrown and never leaves the member without their grants', async () => {
    const w = createFakeWorld({ server: castTables() });
    const backend = (await import('./dependencies')).permissionDeps().backend;
    vi.spyOn(backend, 'insert').mockResolvedValue({ data: null, error: { message: 'insert refused' } });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(setModuleAccess('m-editor', ['merch'])).rejects.toThrow('insert refused');
    expect(modulesOf(w.server.user_module_access, 'm-editor')).toEqual(['budgeting', 'riders']);
  });

  it('a revocation the backend refuses is reported, not hidden', async () => {
    createFakeWorld({ server: castTables() });
    const backend = (await import('./dependencies')).permissionDeps().backend;
    vi.spyOn(backend, 'remove').mockResolvedValue({ data: null, error: { message: 'delete refused' } });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(setModuleAccess('m-editor', ['budgeting'])).rejects.toThrow('delete refused');
  });
});
