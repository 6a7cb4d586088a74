// What the home page calls, as narrow types: the real wiring (homeWiring.ts) satisfies them, tests
// hand in fakes.
import { createContext, useContext, useEffect, useState } from 'react';
import type { HomeArtist, HomeUser } from './homeTypes';

export interface HomeServices {
  isAuthenticated(): Promise<boolean>;
  me(): Promise<HomeUser>;
  canReachNetwork(): boolean;
  /** A phone: a phone browser or the native mobile shell (home's shorter limits). */
  isMobile(): boolean;
  invalidateModuleAccessCache(): void;
  isPrivilegedUser(user: HomeUser): boolean;
  leaveArtist(artistId: string): Promise<unknown>;
  forceFullSync(): Promise<boolean>;
  clearHydrationState(tables: string[]): void;
  checkUserAdminStatus(): Promise<{ data: unknown; error: { message?: string } | null }>;
  superAdminEmails(): readonly string[];
  /** Recovery sources, in the order they are tried. */
  storedSessionUser(): Promise<HomeUser | null>;
  localProfile(id: string): Promise<HomeUser | null>;
  authBackup(): HomeUser | null;
  localProfiles(): Promise<HomeUser[]>;
  supportInboxEmail(): string;
  /** Local store reads. */
  localArtists(): Promise<HomeArtist[]>;
  localMembershipsOf(userId: string): Promise<Array<{ artist_id?: unknown }>>;
  /** Backend reads (they throw on failure). */
  ensureBackendSession(): Promise<void>;
  serverArtistsOwnedBy(email: string): Promise<HomeArtist[]>;
  serverMembershipsOf(userId: string): Promise<Array<{ artist_id?: unknown }>>;
  serverInvitedMembershipsOf(email: string): Promise<Array<{ artist_id?: unknown }>>;
  serverPermissionsOf(email: string): Promise<Array<{ artist_id?: unknown }>>;
  serverArtistsByIds(ids: string[]): Promise<HomeArtist[]>;
  goToLanding(): void;
}

export const HomeServicesContext = createContext<HomeServices | null>(null);

let realServices: Promise<HomeServices> | null = null;

export function useHomeServices(): HomeServices | null {
  const provided = useContext(HomeServicesContext);
  const [loaded, setLoaded] = useState<HomeServices | null>(null);
  useEffect(() => {
    if (provided) return;
    let active = true;
    realServices ??= import('./homeWiring').then((module) => module.homeServices);
    void realServices.then((services) => {
      if (active) setLoaded(services);
    });
    return () => {
      active = false;
    };
  }, [provided]);
  return provided ?? loaded;
}
