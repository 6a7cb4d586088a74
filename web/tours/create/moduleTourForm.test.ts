// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createModuleTour, moduleFormArtists, moduleTourFormReady, moduleTourRecord, type NamedArtist, type ModuleTourCreationPorts, type ModuleTourFormValues } from './moduleTourForm';

const ARTISTS: NamedArtist[] = [
  { id: 'a1', name: 'Zed Band' },
  { id: 'a2', name: 'alpha' },
  { id: 'a3', name: '  ' },
  { id: 'a4', name: null },
  { id: 'a5', name: 'Mid Act' },
];

describe('moduleFormArtists', () => {
  it.each([
    ['an admin gets every named artist, by name', { admin: true, editorArtistNames: [] }, ['alpha', 'Mid Act', 'Zed Band']],
    ['an editor grant matches trimmed and lower-cased', { admin: false, editorArtistNames: [' zed band ', 'MID ACT'] }, ['Mid Act', 'Zed Band']],
    ['no editor grant offers nothing', { admin: false, editorArtistNames: [] }, []],
    ['a grant for an unknown artist offers nothing', { admin: false, editorArtistNames: ['Ghost'] }, []],
  ])('%s', (_, viewer, expected) => {
    expect(moduleFormArtists(ARTISTS, viewer)).toEqual(expected);
  });
});

const FORM: ModuleTourFormValues = { name: ' Road Run ', artist: ' New Act ', start: '2026-10-01', end: '2026-10-04' };

describe('moduleTourFormReady', () => {
  it.each([
    ['all four fields', FORM, true],
    ['no end day', { ...FORM, end: '' }, true],
    ['a blank tour name', { ...FORM, name: '  ' }, false],
    ['a blank artist', { ...FORM, artist: ' ' }, false],
    ['no start day', { ...FORM, start: '' }, false],
  ])('%s', (_, values, ready) => {
    expect(moduleTourFormReady(values)).toBe(ready);
  });
});

describe('moduleTourRecord', () => {
  it.each([
    ['the four fields, the artist and "active"', FORM, { id: 'a9', name: 'New Act' }, { name: 'Road Run', artist_name: 'New Act', artist_id: 'a9', start_date: '2026-10-01', end_date: '2026-10-04', status: 'active' }],
    ['no end day is written as null', { ...FORM, end: '' }, { id: 'a9', name: 'New Act' }, { name: 'Road Run', artist_name: 'New Act', artist_id: 'a9', start_date: '2026-10-01', end_date: null, status: 'active' }],
    ["an existing artist's own spelling", { ...FORM, artist: 'alpha ' }, { id: 'a2', name: 'Alpha' }, { name: 'Road Run', artist_name: 'Alpha', artist_id: 'a2', start_date: '2026-10-01', end_date: '2026-10-04', status: 'active' }],
  ])('%s', (_, values, artist, expected) => {
    expect(moduleTourRecord(values, artist)).toEqual(expected);
  });
});

function ports(artists: NamedArtist[], created: Awaited<ReturnType<ModuleTourCreationPorts['createArtist']>>) {
  return {
    listArtists: vi.fn(async () => artists),
    createArtist: vi.fn(async () => created),
    createTour: vi.fn(async (record: Record<string, unknown>) => ({ id: 't1', ...record })),
    moduleLinks: { filter: vi.fn(async () => []), create: vi.fn(async (record: Record<string, unknown>) => record) },
    currentUserEmail: vi.fn(async () => 'me@x.test'),
    invalidate: vi.fn(),
  } satisfies ModuleTourCreationPorts;
}

describe('createModuleTour', () => {
  it('creates a typed new artist for the user, then the active tour', async () => {
    const p = ports(ARTISTS, { created: { id: 'n1', name: 'New Act' } });
    expect(await createModuleTour(FORM, p)).toEqual({ tour: { id: 't1', name: 'Road Run' } });
    expect(p.createArtist).toHaveBeenCalledWith('New Act', 'me@x.test');
    expect(p.createTour).toHaveBeenCalledWith(expect.objectContaining({ artist_name: 'New Act', artist_id: 'n1', status: 'active' }));
    expect(p.invalidate.mock.calls).toEqual([[['artists']], [['tours']]]);
    // Listed in every module, whichever module's form created it.
    expect(p.moduleLinks.create.mock.calls.map(([link]) => [link.tour_id, link.module_name, link.enabled_by])).toEqual([
      ['t1', 'budgeting', 'me@x.test'],
      ['t1', 'on_the_road', 'me@x.test'],
      ['t1', 'tourvane', 'me@x.test'],
      ['t1', 'merch', 'me@x.test'],
    ]);
  });

  it('uses the artist of that name whatever its case, creating no other', async () => {
    const p = ports(ARTISTS, { created: { id: 'never' } });
    await createModuleTour({ ...FORM, artist: ' ZED band' }, p);
    expect(p.createArtist).not.toHaveBeenCalled();
    expect(p.createTour).toHaveBeenCalledWith(expect.objectContaining({ artist_name: 'Zed Band', artist_id: 'a1' }));
    expect(p.invalidate.mock.calls).toEqual([[['tours']]]);
  });

  it.each([
    ['the artist holding the name', { id: 'x1', name: 'New Act' }, { duplicate: { id: 'x1', name: 'New Act' } }],
    ['nothing when that artist cannot be read', null, { duplicate: null }],
  ])('a taken name answers %s and writes no tour', async (_, holder, expected) => {
    const p = ports([], { duplicate: holder });
    expect(await createModuleTour(FORM, p)).toEqual(expected);
    expect(p.createTour).not.toHaveBeenCalled();
    expect(p.invalidate).not.toHaveBeenCalled();
  });

  it('passes a failed tour write on', async () => {
    const p = ports(ARTISTS, { created: { id: 'n1', name: 'New Act' } });
    p.createTour.mockRejectedValueOnce(new Error('offline store full'));
    await expect(createModuleTour(FORM, p)).rejects.toThrow('offline store full');
  });
});
