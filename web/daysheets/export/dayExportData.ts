// The records a printed day sheet holds: the day's lists as the exporting user sees them in the sections, read
// per day for the multi-day export, and the builder's input with the location line's city and country.
import { staysForDay } from '../../logistics/stays/staysForDay';
import type { StayRecord } from '../../store/entityMap';
import type { RecordStore } from '../daySheetServices';
import { isDayRecordVisible, visibleDayRecords, visibleVenueDetails, editsDaySheets } from '../visibility/dayRecordVisibility';
import { ALL_SECTIONS, type DaySheetInput, type DaySheetSwitches } from './buildDaySheetHtml';
import { locationOf, NO_VENUE_TEXT } from './locationLine';

type Row = Record<string, unknown>;

export interface DayLists {
  scheduleItems: Row[];
  notes: Row[];
  contacts: Row[];
  accommodations: Row[];
  travelInfo: Row[];
  guests: Row[];
  venueDetails: Row[];
}

export interface Viewer {
  userId: string;
  email: string | null | undefined;
  permission: string | null;
}

const sameEmail = (a: unknown, b: string | null | undefined) => !!b && String(a ?? '').toLowerCase() === b.toLowerCase();

/** A note as the notes section shows it: editors all; others approved visible notes and their own pending ones. */
function noteVisible(note: Row, viewer: Viewer): boolean {
  if (editsDaySheets(viewer.permission)) return true;
  if (note.status === 'pending') return sameEmail(note.submitted_by, viewer.email);
  return (!note.status || note.status === 'approved') && isDayRecordVisible(note, viewer.userId, viewer.permission);
}

/** A guest entry with listed e-mails is seen only by those users. */
function guestVisible(guest: Row, viewer: Viewer): boolean {
  const listed = Array.isArray(guest.visible_to) ? guest.visible_to : [];
  return listed.length === 0 || listed.some((email) => sameEmail(email, viewer.email));
}

export function visibleLists(lists: DayLists, viewer: Viewer): DayLists {
  return {
    scheduleItems: visibleDayRecords(lists.scheduleItems, viewer.userId, viewer.permission),
    notes: lists.notes.filter((note) => noteVisible(note, viewer)),
    contacts: visibleDayRecords(lists.contacts, viewer.userId, viewer.permission),
    accommodations: visibleDayRecords(lists.accommodations, viewer.userId, viewer.permission),
    travelInfo: visibleDayRecords(lists.travelInfo, viewer.userId, viewer.permission),
    guests: lists.guests.filter((guest) => guestVisible(guest, viewer)),
    venueDetails: visibleVenueDetails(lists.venueDetails, viewer.userId, viewer.permission),
  };
}

export interface DayRecordStores {
  TourvaneScheduleItem: RecordStore;
  TourvaneContact: RecordStore;
  TourvaneVenueDetail: RecordStore;
  TourvaneNote: RecordStore;
  TourvaneTravelInfo: RecordStore;
  GuestListEntry: RecordStore;
}

export interface ExportDay {
  id: string;
  name?: string | null;
  date?: string | null;
  city?: string | null;
  country?: string | null;
  day_type?: string | null;
}

/** One day's lists for the multi-day export; a failed read counts as empty. */
export async function readDayLists(records: DayRecordStores, tourId: string, day: ExportDay, tourStays: readonly Row[]): Promise<DayLists> {
  const read = (store: RecordStore, limit: number) => store.filter({ tour_id: tourId, venue_id: day.id }, undefined, limit).catch(() => [] as Row[]);
  const [scheduleItems, contacts, venueDetails, notes, travelInfo, guests] = await Promise.all([
    read(records.TourvaneScheduleItem, 100),
    read(records.TourvaneContact, 100),
    read(records.TourvaneVenueDetail, 50),
    read(records.TourvaneNote, 100),
    read(records.TourvaneTravelInfo, 50),
    read(records.GuestListEntry, 200),
  ]);
  const accommodations = staysForDay(tourStays as StayRecord[], day.id, day.date) as unknown as Row[];
  return { scheduleItems, contacts, venueDetails, notes, travelInfo, guests, accommodations };
}

export interface SheetContext {
  tourName: string | null | undefined;
  artistName: string | null | undefined;
  logo: string | null;
  productSiteUrl: string;
}

/** The builder's input for a day: its lists, the chosen sections and the location line's city and country. */
export function daySheetInput(day: ExportDay, lists: DayLists, context: SheetContext, switches: DaySheetSwitches = ALL_SECTIONS): DaySheetInput {
  const location = locationOf(day, lists.venueDetails);
  // A day without a venue says so where the location would stand.
  const place = location.city || location.country ? location : { city: NO_VENUE_TEXT, country: '' };
  return {
    ...switches,
    ...lists,
    tour: { name: context.tourName, artist_name: context.artistName },
    venue: { name: day.name, date: day.date, city: place.city, country: place.country, day_type: day.day_type },
    artist: context.logo ? { logo_url: context.logo } : null,
    productSiteUrl: context.productSiteUrl,
  };
}
