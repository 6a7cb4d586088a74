// What the tour lists and the bin call, as narrow types: the real wiring (tourListWiring.ts) satisfies
// them, tests hand in fakes.
import { createContext, useContext, useEffect, useState } from 'react';
import type { QueryClient } from '@tanstack/react-query';
import type { TourCreationServices } from '../create/createTourFlows';
import type { TourEntities } from '../rules/tourOperations';
import type { TourLike } from '../rules/tourStatus';

type Row = Record<string, unknown>;

export interface TourListUser {
  id: string;
  email?: string | null;
  role?: unknown;
  full_name?: string | null;
}

export interface TourListArtist {
  id: string;
  name?: string | null;
  owner_email?: string | null;
  logo_url?: string | null;
}

export interface TourListServices {
  me(): Promise<TourListUser>;
  isPrivilegedUser(user: TourListUser): boolean;
  isSuperAdmin(email: string | null | undefined): boolean;
  canReachNetwork(): boolean;
  /** Records (through the entity interface, so they work offline). */
  listTours(): Promise<TourLike[]>;
  listArtists(): Promise<TourListArtist[]>;
  listModuleLinks(): Promise<Row[]>;
  /** The user's stored grants and the grants they hold as an artist's owner or member (`held_by` set). */
  grantsOf(email: string): Promise<Row[]>;
  membershipsOf(userId: string): Promise<Row[]>;
  updateTour(id: string, changes: Row): Promise<unknown>;
  /** The entity the bin operations and the tour deletes write through. */
  entities: TourEntities;
  /** The artist's permission answers (all false while the artist is unknown). */
  canCreateTourForArtist(artistId: string): Promise<boolean>;
  canDeleteTourForArtist(artistId: string): Promise<boolean>;
  canEditArtist(artistId: string): Promise<boolean>;
  /** The backend's administrator answer; throws when it cannot be had. */
  checkUserAdminStatus(): Promise<boolean>;
  goToLanding(): void;
  /** What the create-tour flows write through. */
  creationServices(queryClient: QueryClient, confirm: (message: string) => Promise<boolean>): TourCreationServices;
}

export const TourListServicesContext = createContext<TourListServices | null>(null);

let realServices: Promise<TourListServices> | null = null;

export function useTourListServices(): TourListServices | null {
  const provided = useContext(TourListServicesContext);
  const [loaded, setLoaded] = useState<TourListServices | null>(null);
  useEffect(() => {
    if (provided) return;
    let active = true;
    realServices ??= import('./tourListWiring').then((module) => module.tourListServices);
    void realServices.then((services) => {
      if (active) setLoaded(services);
    });
    return () => {
      active = false;
    };
  }, [provided]);
  return provided ?? loaded;
}
