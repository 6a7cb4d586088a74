// What the road list's "Create New Tour" form writes through: the tour list's records, and the artist
// creation that answers a taken name with the artist holding it.
import type { QueryClient } from '@tanstack/react-query';
import type { TourListServices } from '../../tours/list/tourListServices';
import type { ModuleTourCreationPorts } from '../../tours/create/moduleTourForm';

export function roadTourCreationPorts(services: TourListServices, queryClient: QueryClient, email: string): ModuleTourCreationPorts {
  return {
    listArtists: () => services.listArtists(),
    async createArtist(name, ownerEmail) {
      const { daySheetServices } = await import('../../daysheets/daySheetWiring');
      return daySheetServices.createArtist(name, ownerEmail);
    },
    async createTour(record) {
      const { entities } = services.creationServices(queryClient, () => Promise.resolve(false));
      return entities.Tour.create(record);
    },
    moduleLinks: services.creationServices(queryClient, () => Promise.resolve(false)).entities.TourModuleLink,
    currentUserEmail: () => Promise.resolve(email || null),
    async invalidate(queryKey) {
      // The road list reads its own copies of the tours and the artists.
      const own = queryKey[0] === 'tours' ? 'roadTours' : queryKey[0] === 'artists' ? 'roadArtists' : null;
      await Promise.all([queryClient.invalidateQueries({ queryKey }), own ? queryClient.invalidateQueries({ queryKey: [own] }) : null]);
    },
  };
}
