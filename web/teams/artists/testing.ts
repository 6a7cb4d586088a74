// An in-memory artist store for tests: every record port keeps its rows in a list, the backend calls are
// fakes that tests can replace.
import { vi } from 'vitest';
import type { ArtistStore, RecordPort } from './artistStore';
import type { CurrentUser } from './artistTypes';

type Row = { id: string; [field: string]: unknown };

export interface MemoryPort<R extends Row> extends RecordPort<R> {
  rows: R[];
}

export function memoryPort<R extends Row>(initial: R[] = [], prefix = 'row'): MemoryPort<R> {
  let next = 1;
  const port: MemoryPort<R> = {
    rows: initial.map((row) => ({ ...row })),
    list: vi.fn(async () => port.rows.map((row) => ({ ...row }))),
    filter: vi.fn(async (where: Record<string, unknown>) =>
      port.rows.filter((row) => Object.entries(where).every(([field, value]) => row[field] === value)).map((row) => ({ ...row })),
    ),
    create: vi.fn(async (record: Partial<R>) => {
      const now = new Date().toISOString();
      const row = { created_at: now, updated_at: now, ...record, id: (record.id as string | undefined) ?? `${prefix}${next++}` } as unknown as R;
      port.rows.push(row);
      return { ...row };
    }),
    update: vi.fn(async (id: string, changes: Partial<R>) => {
      const row = port.rows.find((candidate) => candidate.id === id);
      if (!row) throw new Error('not found: ' + id);
      Object.assign(row, changes);
      return { ...row };
    }),
    delete: vi.fn(async (id: string) => {
      port.rows = port.rows.filter((row) => row.id !== id);
    }),
  };
  return port;
}

type Records = ArtistStore['records'];
export type MemoryRecords = { [K in keyof Records]: Records[K] extends RecordPort<infer R> ? MemoryPort<R & Row> : never };

export function memoryArtistStore(user: CurrentUser, overrides: Partial<Omit<ArtistStore, 'records'>> = {}) {
  const records = {
    Artist: memoryPort([], 'artist'),
    ArtistMember: memoryPort([], 'member'),
    CrewMember: memoryPort([], 'crew'),
    ArtistContact: memoryPort([], 'contact'),
    ArtistAccessRequest: memoryPort([], 'request'),
    ArtistUserPermission: memoryPort([], 'grant'),
    TourModuleLink: memoryPort([], 'link'),
    ArtistVehicle: memoryPort([], 'vehicle'),
    TaskTemplate: memoryPort([], 'template'),
    TaskTemplateItem: memoryPort([], 'item'),
    Tour: memoryPort([], 'tour'),
    TeamInvite: memoryPort([], 'invite'),
  } as unknown as MemoryRecords;
  const store: ArtistStore = {
    records: records as unknown as Records,
    me: vi.fn(async () => user),
    canReachNetwork: vi.fn(() => true),
    superAdminEmails: () => ['boss@example.com'],
    serverArtistsOwnedBy: vi.fn(async (email: string) =>
      records.Artist.rows.filter((artist) => String(artist.owner_email ?? '').toLowerCase() === email.toLowerCase()),
    ),
    accessRequests: vi.fn(async () => records.ArtistAccessRequest.list()),
    // The backend's rename: the artist and the copies of its name in tours and crew.
    renameArtist: vi.fn(async (artistId: string, newName: string) => {
      const artist = records.Artist.rows.find((row) => row.id === artistId);
      if (!artist) throw new Error('not_authorised');
      for (const row of [...records.Tour.rows, ...records.CrewMember.rows]) if (row.artist_name === artist.name) row.artist_name = newName;
      artist.name = newName;
    }),
    awaitsFirstSend: vi.fn(async () => false),
    refusedRecords: vi.fn(async () => []),
    discardRefused: vi.fn(async () => 0),
    onSyncChange: vi.fn(() => () => undefined),
    uploadFile: vi.fn(async () => ({ file_url: 'stored://logo.png' })),
    members: {
      getArtistMembers: vi.fn(async () => []),
      getModuleAccessForMember: vi.fn(async () => []),
      setModuleAccess: vi.fn(async () => undefined),
      inviteToArtist: vi.fn(async () => null),
      updateArtistMemberRole: vi.fn(async () => undefined),
      removeFromArtist: vi.fn(async () => undefined),
      getCurrentUserArtistRole: vi.fn(async () => 'owner'),
    },
    bank: { read: vi.fn(async () => null), save: vi.fn(async (details) => ({ ...details, id: details.id ?? 'bank1' })) },
    verifyPassword: vi.fn(async () => true),
    ...overrides,
  };
  return { store, records };
}
