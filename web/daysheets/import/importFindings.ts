// Writes the reviewed findings as records of the day. A failed note, venue or hotel write is logged and the
// rest go on; a failed schedule item or contact fails the import.
import { visibleVenueDetails } from '../visibility/dayRecordVisibility';
import type { Extraction } from './extraction';
import { contactRecord, hotelStayRecord, noteRecord, scheduleItemRecord, venueInfoChanges, type DayOfImport } from './importRecords';
import type { ImportServices } from './importServices';

export interface ImportingUser {
  userId: string;
  permission: string | null;
}

async function writeVenueInfo(findings: Extraction, day: DayOfImport, user: ImportingUser, services: ImportServices): Promise<void> {
  if (!findings.venue_info) return;
  const changes = venueInfoChanges(findings.venue_info);
  if (Object.keys(changes).length === 0) return;
  // A hiding record is never listed, so the facts go to the first record the day sheet shows.
  const [first] = visibleVenueDetails(await services.venueDetailsOfDay(day.tourId, day.dayId), user.userId, user.permission);
  if (first?.id) await services.updateVenueDetail(String(first.id), changes);
  else await services.createVenueDetail({ tour_id: day.tourId, venue_id: day.dayId, ...changes });
}

export async function importFindings(findings: Extraction, day: DayOfImport, user: ImportingUser, services: ImportServices): Promise<void> {
  for (const item of findings.schedule_items) await services.createScheduleItem(scheduleItemRecord(item, day));
  for (const contact of findings.contacts) await services.createContact(contactRecord(contact, day));
  for (const note of findings.notes) {
    const record = noteRecord(note, day);
    if (!record) continue;
    try {
      await services.createNote(record);
    } catch (error) {
      console.error('[AIDoc] Failed to create note:', error instanceof Error ? error.message : String(error));
    }
  }
  try {
    await writeVenueInfo(findings, day, user, services);
  } catch (error) {
    console.error('[AIDoc] Failed to write venue information:', error instanceof Error ? error.message : String(error));
  }
  try {
    const stay = findings.hotel_info ? hotelStayRecord(findings.hotel_info, day) : null;
    if (stay) await services.createStay(stay);
  } catch (error) {
    console.error('[AIDoc] Failed to create the hotel stay:', error instanceof Error ? error.message : String(error));
  }
}
