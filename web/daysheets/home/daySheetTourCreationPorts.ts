// What the day-sheet home's "Create New Tour" form writes through: the day-sheet records and their artist
// creation, which answers a taken name with the artist holding it.
import type { QueryClient } from '@tanstack/react-query';
import type { ModuleTourCreationPorts } from '../../tours/create/moduleTourForm';
import type { DaySheetServices, DaySheetUser } from '../daySheetServices';

export function daySheetTourCreationPorts(services: DaySheetServices, user: DaySheetUser, queryClient: QueryClient): ModuleTourCreationPorts {
  return {
    listArtists: async () => (await services.records.Artist.list()).map((row) => ({ id: String(row.id ?? ''), name: (row.name as string | null | undefined) ?? null })),
    createArtist: (name, ownerEmail) => services.createArtist(name, ownerEmail),
    createTour: (record) => services.records.Tour.create({ id: crypto.randomUUID(), ...record }),
    moduleLinks: services.records.TourModuleLink,
    currentUserEmail: () => Promise.resolve(user.email ?? null),
    invalidate: (queryKey) => queryClient.invalidateQueries({ queryKey }),
  };
}
