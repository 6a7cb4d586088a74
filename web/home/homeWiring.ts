// The real services behind the home page; loaded on demand so the route table imports nothing heavy.
import { readBackup } from '../backend/auth/sessionCache';
import { invalidateModuleAccessCache, isPrivilegedUser, leaveArtist } from '../backend/permissions';
import { orThrow, remoteActions } from '../backend/remoteActions';
import { appClient, canReachNetwork } from '../app/wiring/appClient';
import type { RemoteQuery } from '../store/remote';
import { clearHydrationState, forceFullSync } from '../store/entities';
import { navigateToPage } from '../app/navigation/navigateToPage';
import { isMobile } from '../foundation/platform';
import { settings } from '../foundation/settings';
import type { HomeServices } from './homeServices';
import type { HomeArtist, HomeUser } from './homeTypes';

async function rows<T>(table: string, query: RemoteQuery): Promise<T[]> {
  return orThrow(await remoteActions.read<T>(table, query, 'Loading your artists')) ?? [];
}

const { entities } = appClient;

export const homeServices: HomeServices = {
  isAuthenticated: () => appClient.auth.isAuthenticated(),
  me: () => appClient.auth.me() as Promise<HomeUser>,
  canReachNetwork,
  isMobile,
  invalidateModuleAccessCache,
  isPrivilegedUser,
  leaveArtist,
  forceFullSync,
  clearHydrationState,
  checkUserAdminStatus: () => appClient.functions.invoke('checkUserAdminStatus', {}),
  superAdminEmails: () => settings.superAdminEmails,
  async storedSessionUser() {
    const user = (await remoteActions.storedSession())?.user;
    return user ? { id: user.id, email: user.email ?? null } : null;
  },
  localProfile: async (id) => (await entities.User.get(id)) as HomeUser | null,
  authBackup() {
    const backup = readBackup();
    if (!backup) return null;
    return { ...(backup.profile ?? {}), ...backup.user, id: backup.user.id, email: backup.user.email ?? null } as HomeUser;
  },
  localProfiles: async () => (await entities.User.list()) as unknown as HomeUser[],
  supportInboxEmail: () => settings.supportInboxEmail,
  localArtists: async () => (await entities.Artist.list()) as unknown as HomeArtist[],
  localMembershipsOf: (userId) => entities.ArtistMember.filter({ user_id: userId }),
  async ensureBackendSession() {
    if (await remoteActions.storedSession()) return;
    if (!(await remoteActions.session())) console.warn('[Index] Session refresh failed: no session');
  },
  serverArtistsOwnedBy: (email) => rows('artists', { equalsIgnoringCase: { owner_email: email } }),
  serverMembershipsOf: (userId) => rows('artist_members', { columns: 'id, artist_id, user_id, role', equals: { user_id: userId } }),
  serverInvitedMembershipsOf: (email) => rows('artist_members', { columns: 'id, artist_id', equalsIgnoringCase: { invited_email: email } }),
  serverPermissionsOf: (email) => rows('artist_permissions', { columns: 'id, artist_id, user_email, permission_level', equalsIgnoringCase: { user_email: email } }),
  serverArtistsByIds: (ids) => rows('artists', { within: { id: ids } }),
  goToLanding: () => navigateToPage('Landing'),
};
