// What a user may do on one tour: tour-member role, organisation administrator, super administrator.
import { permissionsKey, permissionsMemo } from './caches';
import { currentAccount } from './currentAccount';
import { permissionDeps } from './dependencies';
import { isSuperAdminAsync } from './superAdmin';
import { noPermissions, type EffectivePermissions, type Row } from './types';

export const ORG_ADMIN_ROLE = 'org_admin';

function everything(): EffectivePermissions {
  return { canView: true, canEdit: true, canComment: true, isTourAdmin: true, isOrgAdmin: true, isSuperAdmin: true, tourRole: 'admin' };
}

async function logged<T>(read: () => Promise<T>, failure: string, absent: T): Promise<T> {
  try {
    return await read();
  } catch (error) {
    console.error(failure, error);
    return absent;
  }
}

/** The rule itself, from the tour role and the organisation flag. */
export function permissionsFor(tourRole: string | null, isOrgAdmin: boolean): EffectivePermissions {
  if (!tourRole && !isOrgAdmin) return noPermissions();
  const role = tourRole || 'viewer';
  return {
    canView: true,
    canEdit: role === 'admin' || role === 'editor' || isOrgAdmin,
    canComment: role === 'admin' || role === 'editor' || role === 'commenter' || isOrgAdmin,
    isTourAdmin: role === 'admin',
    isOrgAdmin,
    isSuperAdmin: false,
    tourRole: role,
  };
}

export async function getEffectivePermissions(userId: string | null | undefined, tourId: string | null | undefined): Promise<EffectivePermissions> {
  if (!userId || !tourId) return noPermissions();
  const key = permissionsKey(userId, tourId);
  const memoised = permissionsMemo.fresh(key);
  if (memoised) return { ...memoised };

  const account = await currentAccount();
  if (await isSuperAdminAsync(account?.email)) return { ...permissionsMemo.set(key, everything()) };

  const { entities } = permissionDeps();
  const member = await logged(
    async () => ((await entities.TourMember.filter({ tour_id: tourId, user_id: userId }))[0] ?? null) as Row | null,
    '[permissions] Failed to get tour member:',
    null,
  );
  const tour = await logged(() => entities.Tour.get(tourId), '[permissions] Failed to get tour:', null);
  const organisationId = typeof tour?.organisation_id === 'string' && tour.organisation_id ? tour.organisation_id : null;
  const orgMember = organisationId
    ? await logged(
        async () => ((await entities.OrganisationMember.filter({ organisation_id: organisationId, user_id: userId }))[0] ?? null) as Row | null,
        '[permissions] Failed to get org member:',
        null,
      )
    : null;

  const tourRole = typeof member?.tour_role === 'string' && member.tour_role ? member.tour_role : null;
  const answer = permissionsFor(tourRole, orgMember?.org_role === ORG_ADMIN_ROLE);
  return { ...permissionsMemo.set(key, answer) };
}
