// The real services behind the tour lists and the bin; loaded on demand so the route table imports nothing heavy.
import { canCreateTourForArtist, canDeleteTourForArtist, canEditArtist, isPrivilegedUser, isSuperAdmin } from '../../backend/permissions';
import { loadHeldModuleGrants } from '../../backend/permissions/heldModules';
import { appClient, canReachNetwork } from '../../app/wiring/appClient';
import { navigateToPage } from '../../app/navigation/navigateToPage';
import type { TourLike } from '../rules/tourStatus';
import { tourCreationServices } from './tourCreationWiring';
import type { TourListArtist, TourListServices, TourListUser } from './tourListServices';
import { sameEmail } from '../../foundation/textKeys';

type Row = Record<string, unknown>;
const { entities } = appClient;

export const tourListServices: TourListServices = {
  me: () => appClient.auth.me() as Promise<TourListUser>,
  isPrivilegedUser: (user) => isPrivilegedUser(user as never),
  isSuperAdmin,
  canReachNetwork,
  listTours: async () => (await entities.Tour.list({ fresh: true })) as unknown as TourLike[],
  listArtists: async () => (await entities.Artist.list({ fresh: true })) as unknown as TourListArtist[],
  listModuleLinks: () => entities.TourModuleLink.list({ fresh: true }),
  grantsOf: async (email) => {
    const stored = (await entities.ArtistUserPermission.list({ fresh: true })).filter((grant) => sameEmail(grant.user_email, email));
    const user = (await appClient.auth.me().catch(() => null)) as { id?: string; email?: string | null } | null;
    const held = user && sameEmail(user.email, email) ? await loadHeldModuleGrants(entities as never, user) : [];
    return [...stored, ...held];
  },
  membershipsOf: async (userId) => (await entities.TourMember.filter({ user_id: userId })) as unknown as Row[],
  updateTour: (id, changes) => entities.Tour.update(id, changes as never),
  entities: { Tour: entities.Tour },
  canCreateTourForArtist,
  canDeleteTourForArtist,
  canEditArtist,
  async checkUserAdminStatus() {
    const { data, error } = await appClient.functions.invoke('checkUserAdminStatus', {});
    if (error) throw new Error(error.message ?? 'checkUserAdminStatus failed');
    return (data as { is_admin?: unknown } | null)?.is_admin === true;
  },
  goToLanding: () => navigateToPage('Landing'),
  creationServices: tourCreationServices,
};
