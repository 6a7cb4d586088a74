// Test support: the permission services wired to an in-memory backend (server rows) and an in-memory
// local store (the entity interface's rows), with switches for being offline and for failing parts.
import { vi } from 'vitest';
import type { BackendAnswer, BackendFilter, PermissionBackend } from '../backendTables';
import { clearAllPermissionMemosForTests } from '../caches';
import { configurePermissions, type EntityPort, type FunctionAnswer, type PermissionDependencies, type PermissionEntityName } from '../dependencies';
import { normaliseEmail, type Account, type Row } from '../types';

export type Tables = Record<string, Row[]>;

const ENTITY_TABLES: Record<PermissionEntityName, string> = {
  Tour: 'tours',
  Artist: 'artists',
  ArtistMember: 'artist_members',
  UserModuleAccess: 'user_module_access',
  TourMember: 'tour_members',
  OrganisationMember: 'organisation_members',
};

function matches(row: Row, filter: BackendFilter): boolean {
  return (
    Object.entries(filter.eq ?? {}).every(([field, value]) => (value === null ? row[field] === null || row[field] === undefined : row[field] === value)) &&
    Object.entries(filter.in ?? {}).every(([field, values]) => values.includes(row[field])) &&
    Object.entries(filter.sameEmail ?? {}).every(([field, email]) => normaliseEmail(row[field]) === normaliseEmail(email))
  );
}

function pick(row: Row, columns: string): Row {
  if (columns.trim() === '*') return { ...row };
  return Object.fromEntries(columns.split(',').map((column) => column.trim()).map((column) => [column, row[column] ?? null]));
}

let counter = 0;
const nextId = (prefix: string) => `${prefix}-${++counter}`;

export interface FakeWorld {
  server: Tables;
  local: Tables;
  state: { online: boolean; account: Account | null; superAdminEmails: string[]; developmentHost: boolean };
  /** Backend tables whose every request answers an error. */
  failingTables: Set<string>;
  /** Entities whose every call throws (a broken local store). */
  throwingEntities: Set<PermissionEntityName>;
  invokeFunction: ReturnType<typeof vi.fn<(name: string, body: Row) => Promise<FunctionAnswer>>>;
  postFunction: ReturnType<typeof vi.fn<PermissionDependencies['postFunction']>>;
  backendCalls: string[];
}

function createBackend(world: FakeWorld): PermissionBackend {
  const guard = <T>(table: string, operation: string, work: () => T): Promise<BackendAnswer<T>> => {
    world.backendCalls.push(operation + ' ' + table);
    if (!world.state.online) return Promise.resolve({ data: null, error: { message: 'Failed to fetch', unanswered: true } });
    if (world.failingTables.has(table)) return Promise.resolve({ data: null, error: { message: `${table} refused`, code: '42501' } });
    return Promise.resolve({ data: work(), error: null });
  };
  const rows = (table: string) => (world.server[table] ??= []);
  return {
    select: (table, columns, filter, limit) =>
      guard(table, 'select', () => rows(table).filter((row) => matches(row, filter)).slice(0, limit ?? Infinity).map((row) => pick(row, columns))),
    insert: (table, records, columns = '*') =>
      guard(table, 'insert', () => {
        const stored = records.map((record) => ({ created_at: new Date().toISOString(), updated_at: new Date().toISOString(), ...record }));
        rows(table).push(...stored);
        return stored.map((row) => pick(row, columns));
      }),
    upsert: (table, record, onConflict) =>
      guard(table, 'upsert', () => {
        const keys = onConflict.split(',');
        const existing = rows(table).find((row) => keys.every((key) => row[key] === record[key]));
        if (existing) Object.assign(existing, record);
        else rows(table).push({ ...record });
        return null;
      }),
    update: (table, changes, filter) =>
      guard(table, 'update', () => {
        for (const row of rows(table).filter((candidate) => matches(candidate, filter))) Object.assign(row, changes);
        return null;
      }),
    remove: (table, filter) =>
      guard(table, 'delete', () => {
        world.server[table] = rows(table).filter((row) => !matches(row, filter));
        return null;
      }),
    rpc: (name, args) =>
      guard(name, 'rpc', () => {
        if (name !== 'get_artist_member_profiles') throw new Error('unknown procedure ' + name);
        const ids = rows('artist_members').filter((row) => row.artist_id === args.p_artist_id).map((row) => row.user_id);
        return rows('profiles')
          .filter((profile) => ids.includes(profile.id))
          .map((profile) => ({ user_id: profile.id, email: profile.email, full_name: profile.full_name ?? null }));
      }),
  };
}

function createEntity(world: FakeWorld, name: PermissionEntityName): EntityPort {
  const table = ENTITY_TABLES[name];
  const rows = () => (world.local[table] ??= []);
  const check = () => {
    if (world.throwingEntities.has(name)) throw new Error(`local ${table} unavailable`);
  };
  return {
    async filter(where = {}) {
      check();
      return rows().filter((row) => Object.entries(where).every(([field, value]) => row[field] === value)).map((row) => ({ ...row }));
    },
    async get(id) {
      check();
      const row = rows().find((candidate) => candidate.id === id);
      return row ? { ...row } : null;
    },
    async create(record) {
      check();
      const row = { id: nextId(table), ...record };
      rows().push(row);
      return { ...row };
    },
    async update(id, changes) {
      check();
      const row = rows().find((candidate) => candidate.id === id);
      if (!row) throw new Error('no such row');
      Object.assign(row, changes);
      return { ...row };
    },
    async delete(id) {
      check();
      world.local[table] = rows().filter((row) => row.id !== id);
    },
  };
}

/** A fresh world, configured as the permission services' dependencies, with every memo empty. */
export function createFakeWorld(initial: { server?: Tables; local?: Tables; online?: boolean; account?: Account | null; superAdminEmails?: string[] } = {}): FakeWorld {
  const world: FakeWorld = {
    server: structuredClone(initial.server ?? {}),
    local: structuredClone(initial.local ?? {}),
    state: { online: initial.online ?? true, account: initial.account ?? null, superAdminEmails: initial.superAdminEmails ?? [], developmentHost: false },
    failingTables: new Set(),
    throwingEntities: new Set(),
    invokeFunction: vi.fn(async () => ({ data: null, error: { message: 'Function not found' } })),
    postFunction: vi.fn(async () => ({ ok: true, status: 200, body: { success: true } })),
    backendCalls: [],
  };
  const entities = Object.fromEntries(
    (Object.keys(ENTITY_TABLES) as PermissionEntityName[]).map((name) => [name, createEntity(world, name)]),
  ) as Record<PermissionEntityName, EntityPort>;
  const signedIn = async () => {
    if (!world.state.account) throw new Error('Not authenticated');
    return world.state.account;
  };
  configurePermissions({
    entities,
    backend: createBackend(world),
    local: {
      rows: async (table) => (world.local[table] ?? []).map((row) => ({ ...row })),
      remember: async (table, rows) => {
        const kept = (world.local[table] ??= []);
        for (const row of rows) {
          const index = kept.findIndex((candidate) => candidate.id === row.id);
          if (index >= 0) kept[index] = { ...row };
          else kept.push({ ...row });
        }
      },
    },
    invokeFunction: (name, body) => world.invokeFunction(name, body),
    postFunction: (name, token, body) => world.postFunction(name, token, body),
    canReachNetwork: () => world.state.online,
    backendUser: async () => {
      if (!world.state.online) throw new Error('Failed to fetch');
      return world.state.account;
    },
    sessionUser: async () => world.state.account,
    accessToken: async () => (world.state.account ? 'token-of-' + world.state.account.id : null),
    me: signedIn,
    superAdminEmails: () => world.state.superAdminEmails,
    siteAddress: () => 'https://app.example.test',
    onDevelopmentHost: () => world.state.developmentHost,
  });
  clearAllPermissionMemosForTests();
  return world;
}
