// Roles, memberships and module access: the services pages call. Importing this module wires them to
// the backend client, the entity interface and sign-in.
import { settings } from '../../foundation/settings';
import { entities } from '../../store/entities';
import { activeAdapter, hasLocalTable } from '../../store/offlineDb';
import { isLive } from '../../store/records';
import { mergeWithPendingTest } from '../../store/sync/merge';
import { auth } from '../auth';
import { backendFetch, ensureValidSession, functions, supabase } from '../client';
import { isDesktop } from '../../foundation/native/desktopShell';
import { canReachNetwork } from '../reachability';
import { createSupabasePermissionBackend } from './backendTables';
import { configurePermissions, type EntityPort, type PermissionEntityName } from './dependencies';
import { isDevelopmentHost } from './developmentHost';
import { siteAddress } from '../../foundation/siteAddress';
import type { Account } from './types';

function account(user: { id?: string; email?: string | null } | null | undefined): Account | null {
  return user?.id ? { id: user.id, email: user.email ?? null } : null;
}

async function readJson(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

const permissionEntities: Record<PermissionEntityName, EntityPort> = {
  Tour: entities.Tour,
  Artist: entities.Artist,
  ArtistMember: entities.ArtistMember,
  UserModuleAccess: entities.UserModuleAccess,
  TourMember: entities.TourMember,
  OrganisationMember: entities.OrganisationMember,
};

configurePermissions({
  entities: permissionEntities,
  backend: createSupabasePermissionBackend(supabase),
  local: {
    async rows(table) {
      if (!hasLocalTable(table)) return [];
      return (await (await activeAdapter()).toArray(table)).filter(isLive);
    },
    async remember(table, rows) {
      await mergeWithPendingTest(table, rows);
    },
  },
  invokeFunction: (name, body) => functions.invoke(name, body),
  async postFunction(name, accessToken, body) {
    const response = await backendFetch(`${settings.backendUrl}/functions/v1/${name}`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${accessToken}`, apikey: settings.backendPublicKey, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    return { ok: response.ok, status: response.status, body: await readJson(response) };
  },
  canReachNetwork,
  backendUser: async () => account((await supabase.auth.getUser()).data.user),
  sessionUser: async () => account((await supabase.auth.getSession()).data.session?.user),
  accessToken: async () => (await ensureValidSession())?.access_token ?? null,
  me: () => auth.me(),
  superAdminEmails: () => settings.superAdminEmails,
  siteAddress,
  onDevelopmentHost: () => typeof window !== 'undefined' && !isDesktop() && isDevelopmentHost(window.location),
});

export { ALL_MODULES, isModuleKey, type ModuleKey } from './modules';
export type { Account, ArtistMemberView, ArtistRole, EffectivePermissions, ModuleAccessResult, TourRole } from './types';
export { invalidatePermissionCache } from './caches';
export { isPrivilegedUser, isSuperAdmin, isSuperAdminAsync } from './superAdmin';
export { getEffectivePermissions } from './effectivePermissions';
export {
  addPersonToTour,
  assignUserToTour,
  changeTourMemberRole,
  getTourMembers,
  inviteToTour,
  removeTourMember,
  removeUserFromTour,
  updateTourMemberRole,
} from './tourMembers';
export { claimPendingInvites, ARTIST_MEMBERSHIP_CHANGED } from './claimPendingInvites';
export {
  canCreateTourForArtist,
  canDeleteTourForArtist,
  canEditArtist,
  getArtistMembers,
  getCurrentUserArtistRole,
  inviteToArtist,
  leaveArtist,
  removeFromArtist,
  updateArtistMemberRole,
} from './artistMembers';
export type { InvitationNotice } from './invitationMail';
export type { TourAddition } from './tourMembers';
export type { InvitedMember } from './artistMembers';
export { getModuleAccessForMember, setModuleAccess } from './moduleGrants';
export { canAccessModule } from './canAccessModule';
export { adminDeleteUser } from './adminDeleteUser';
export { invalidateModuleAccessCache, resolveModuleAccess, resolveModuleAccessBatch, resolveModuleAccessLocally } from './moduleAccess';
export { DEFAULT_GRANT_MODULES, grantAllowsModule, grantModules, grantsOf } from './legacyGrants';
export { tourHasModuleLink, toursListedInModule } from './moduleLinks';
export { isArtistOwner } from './ownership';
