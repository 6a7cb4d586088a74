// What the artist pages and dialogs call, as narrow types: the real wiring (artistWiring.ts) satisfies
// them, tests hand in an in-memory store (testing.ts). Record writes go through the entity interface,
// so they queue offline; the few calls that need the backend are named apart.
import type { InvitationNotice } from '../../backend/permissions/invitationMail';
import { createContext, useContext, useEffect, useState } from 'react';
import type { ModuleKey } from '../../backend/permissions/modules';
import type { RefusedRecord } from '../../store/sync/refusals';
import type {
  AccessRequest,
  Artist,
  ArtistContact,
  ArtistVehicle,
  BankDetails,
  CrewMember,
  CurrentUser,
  Grant,
  ModuleLink,
  TaskTemplate,
  TaskTemplateItem,
  Tour,
} from './artistTypes';

/** One entity's reads and writes (the entity interface's shape). */
export interface RecordPort<R> {
  list(): Promise<R[]>;
  filter(where: Record<string, unknown>): Promise<R[]>;
  create(record: Partial<R>): Promise<R>;
  update(id: string, changes: Partial<R>): Promise<R>;
  delete(id: string): Promise<void>;
}

/** An artist member as the member services answer it. */
export interface ArtistMemberView {
  id: string;
  artist_id?: string | null;
  user_id?: string | null;
  invited_email?: string | null;
  role?: string | null;
  profile_email?: string | null;
  profile_name?: string | null;
}

export interface ArtistStore {
  records: {
    Artist: RecordPort<Artist>;
    ArtistMember: RecordPort<{ id: string; artist_id?: unknown; user_id?: unknown; role?: unknown }>;
    CrewMember: RecordPort<CrewMember>;
    ArtistContact: RecordPort<ArtistContact>;
    ArtistAccessRequest: RecordPort<AccessRequest>;
    ArtistUserPermission: RecordPort<Grant>;
    TourModuleLink: RecordPort<ModuleLink>;
    ArtistVehicle: RecordPort<ArtistVehicle>;
    TaskTemplate: RecordPort<TaskTemplate>;
    TaskTemplateItem: RecordPort<TaskTemplateItem>;
    Tour: RecordPort<Tour>;
    TeamInvite: RecordPort<{ id: string; artist_id?: unknown; artist_name?: unknown }>;
  };
  me(): Promise<CurrentUser>;
  canReachNetwork(): boolean;
  superAdminEmails(): readonly string[];
  /**
   * The backend's artists whose owner_email matches the address without case (throws on failure); null
   * when the backend has no session for the user yet (signed in offline), so the device's copies serve.
   */
  serverArtistsOwnedBy(email: string): Promise<Artist[] | null>;
  /**
   * Every access request the user may read: from the backend when reachable with a session (the device
   * learns them, so they can be resolved through the entity interface), else the device's copies.
   */
  accessRequests(): Promise<AccessRequest[]>;
  /** The backend's rename of an artist and every copy of its name; throws an error carrying the backend's code. */
  renameArtist(artistId: string, newName: string): Promise<void>;
  /** Whether the backend does not have the record yet: made on this device, its create still queued (or refused). */
  awaitsFirstSend(table: string, id: string): Promise<boolean>;
  /** The records of a table this device could not send, each with its reason and what waits for it. */
  refusedRecords(table: string): Promise<RefusedRecord[]>;
  /** Gives up a record that could not be sent, with the records waiting for it; answers how many went. */
  discardRefused(table: string, id: string): Promise<number>;
  /** Calls `listener` whenever the synchronisation's counts change; answers the unsubscribe function. */
  onSyncChange(listener: () => void): () => void;
  uploadFile(file: File): Promise<{ file_url?: string; url?: string }>;
  members: {
    getArtistMembers(artistId: string): Promise<ArtistMemberView[]>;
    getModuleAccessForMember(memberId: string): Promise<string[]>;
    setModuleAccess(memberId: string, modules: readonly ModuleKey[]): Promise<unknown>;
    /** The new invitation and what the invitee was told (no notice: nothing is known about a mail). */
    inviteToArtist(artistId: string, email: string, role: string): Promise<(ArtistMemberView & { notice?: InvitationNotice }) | null | undefined>;
    updateArtistMemberRole(artistId: string, memberId: string, role: string): Promise<unknown>;
    removeFromArtist(artistId: string, memberId: string): Promise<unknown>;
    /** "owner", "admin", "editor", "viewer" or null. */
    getCurrentUserArtistRole(artistId: string): Promise<string | null>;
  };
  bank: {
    /** The artist's bank details, read from the backend (never kept on the device); null when none. */
    read(artistId: string): Promise<BankDetails | null>;
    save(details: BankDetails): Promise<BankDetails>;
  };
  /** Checks the password without touching the page's session: true when it signs in. Throws when it cannot ask. */
  verifyPassword(email: string, password: string): Promise<boolean>;
}

export const ArtistStoreContext = createContext<ArtistStore | null>(null);

let realStore: Promise<ArtistStore> | null = null;

/** The store from the context (tests), else the real one, loaded on first use. */
export function useArtistStore(): ArtistStore | null {
  const provided = useContext(ArtistStoreContext);
  const [loaded, setLoaded] = useState<ArtistStore | null>(null);
  useEffect(() => {
    if (provided) return;
    let active = true;
    realStore ??= import('./artistWiring').then((module) => module.artistStore);
    void realStore.then((store) => {
      if (active) setLoaded(store);
    });
    return () => {
      active = false;
    };
  }, [provided]);
  return provided ?? loaded;
}
