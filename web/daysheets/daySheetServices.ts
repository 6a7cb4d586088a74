// What the day-sheet pages call, as narrow types: the real wiring (daySheetWiring.ts) satisfies them, tests
// hand in fakes through the context.
import { createContext, useContext, useEffect, useState } from 'react';
import type { OverrideStore } from './dayTypeOverrides';

type Row = Record<string, unknown>;

export interface RecordStore {
  list(options?: unknown): Promise<Row[]>;
  filter(where: Record<string, unknown>, options?: unknown, limit?: number): Promise<Row[]>;
  get(id: string): Promise<Row | null>;
  create(record: Row): Promise<Row>;
  bulkCreate(records: Row[]): Promise<Row[]>;
  update(id: string, changes: Row): Promise<Row>;
  delete(id: string): Promise<void>;
}

export interface DaySheetUser {
  id: string;
  email?: string | null;
  role?: unknown;
  full_name?: string | null;
}

export interface DaySheetServices {
  me(): Promise<DaySheetUser>;
  isSuperAdmin(email: string | null | undefined): boolean;
  canReachNetwork(): boolean;
  goToLanding(): void;
  overrides: OverrideStore;
  records: {
    Tour: RecordStore;
    Artist: RecordStore;
    ArtistUserPermission: RecordStore;
    TourModuleLink: RecordStore;
    TourvaneTourDate: RecordStore;
    TourvaneScheduleItem: RecordStore;
    PersonalEvent: RecordStore;
    ArtistMember: RecordStore;
    UserModuleAccess: RecordStore;
    User: RecordStore;
    TourvaneAccommodation: RecordStore;
    TourvaneTravelInfo: RecordStore;
    TourvaneNote: RecordStore;
    TourvaneContact: RecordStore;
    TourvaneVenueDetail: RecordStore;
    GuestListEntry: RecordStore;
    GuestListLimit: RecordStore;
    TourvaneAttachment: RecordStore;
    Task: RecordStore;
  };
  /** Asks the mobile home-screen widgets to redraw (nothing happens off the mobile shell). */
  reloadWidgets(): Promise<void>;
  /** A fresh calendar-feed token from the backend; throws with the text to show. */
  requestFeedToken(): Promise<string>;
  /** Ends every feed link the user was given; throws with the text to show. */
  revokeFeedTokens(): Promise<void>;
  productSiteUrl: string;
  saveExcel(bytes: ArrayBuffer, fileName: string): Promise<boolean>;
  /** Hands an address to the desktop's handler (a calendar app for "webcal:"). */
  openExternal(url: string): void;
  /**
   * A new artist owned by the caller. Online it is written to the backend at once, so a taken name is known
   * now ({ duplicate } with the existing artist when it is readable); offline it is queued.
   */
  createArtist(name: string, ownerEmail: string | null): Promise<{ created: Row } | { duplicate: Row | null }>;
}

/** The query of one of a day's record lists, under the key the page, its sections and its exports share. */
export function dayListQuery(services: DaySheetServices, name: keyof DaySheetServices['records'], key: string, tourId: string, dayId: string, limit?: number) {
  return { queryKey: [key, tourId, dayId], queryFn: () => services.records[name].filter({ tour_id: tourId, venue_id: dayId }, undefined, limit), enabled: !!dayId } as const;
}

export const DaySheetServicesContext = createContext<DaySheetServices | null>(null);

let realServices: Promise<DaySheetServices> | null = null;

export function useDaySheetServices(): DaySheetServices | null {
  const provided = useContext(DaySheetServicesContext);
  const [loaded, setLoaded] = useState<DaySheetServices | null>(null);
  useEffect(() => {
    if (provided) return;
    let active = true;
    realServices ??= import('./daySheetWiring').then((module) => module.daySheetServices);
    void realServices.then((services) => {
      if (active) setLoaded(services);
    });
    return () => {
      active = false;
    };
  }, [provided]);
  return provided ?? loaded;
}
