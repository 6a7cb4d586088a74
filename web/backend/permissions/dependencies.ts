// What the permission services need from the rest of the front end, handed in once at start-up
// (index.ts wires the real backend client, entity interface and sign-in; tests pass fakes).
import type { PermissionBackend } from './backendTables';
import type { Account, Row } from './types';

/** The part of one entity's interface the permission services use. */
export interface EntityPort {
  filter(where?: Record<string, unknown>): Promise<Row[]>;
  get(id: string): Promise<Row | null>;
  create(record: Row): Promise<Row>;
  update(id: string, changes: Row): Promise<Row>;
  delete(id: string): Promise<void>;
}

export type PermissionEntityName = 'Tour' | 'Artist' | 'ArtistMember' | 'UserModuleAccess' | 'TourMember' | 'OrganisationMember';

export interface FunctionAnswer {
  data: unknown;
  error: { message?: string } | null;
}

export interface PermissionDependencies {
  entities: Record<PermissionEntityName, EntityPort>;
  backend: PermissionBackend;
  /** Local-store rows read and written outside the entity interface (rows just read from the backend). */
  local: {
    rows(table: string): Promise<Row[]>;
    /** Keeps backend rows locally; a local copy with unsent edits is left alone. */
    remember(table: string, rows: Row[]): Promise<void>;
  };
  invokeFunction(name: string, body: Row): Promise<FunctionAnswer>;
  /** POST to an edge function's address with the bearer token; never throws for an HTTP status. */
  postFunction(name: string, accessToken: string, body: Row): Promise<{ ok: boolean; status: number; body: unknown }>;
  canReachNetwork(): boolean;
  /** The backend's current user (asks the backend). */
  backendUser(): Promise<Account | null>;
  /** The user of the backend client's stored session, without asking the backend. */
  sessionUser(): Promise<Account | null>;
  /** The stored session's access token. */
  accessToken(): Promise<string | null>;
  /** The current user of sign-in (`me`); throws when nobody is signed in. */
  me(): Promise<Account>;
  superAdminEmails(): readonly string[];
  /** The address invitation mails link to (the product site on the desktop, the window's origin elsewhere). */
  siteAddress(): string;
  /** Whether the page runs on the local development host (extra debug logging). */
  onDevelopmentHost(): boolean;
}

let configured: PermissionDependencies | null = null;

export function configurePermissions(dependencies: PermissionDependencies): void {
  configured = dependencies;
}

export function permissionDeps(): PermissionDependencies {
  if (!configured) throw new Error('The permission services are not configured');
  return configured;
}

/** Online in the sense of these services: the backend can be reached now. */
export function online(): boolean {
  return permissionDeps().canReachNetwork();
}
