// Notes of a day: the fixed sections and a user's own order of them, who sees which note, the pending count,
// and the positions a drag and drop writes.
import { editsDaySheets, isDayRecordVisible, type DayVisibility } from '../visibility/dayRecordVisibility';

export const NOTE_SECTIONS = [
  { value: 'stage', label: '🎸 Stage' },
  { value: 'production', label: '🎬 Production' },
  { value: 'catering', label: '🍽️ Catering' },
  { value: 'green_room', label: '🛋️ Green Room' },
  { value: 'guest_tickets', label: '🎫 Guest Tickets' },
  { value: 'general', label: '📝 General' },
] as const;

export type NoteSection = (typeof NOTE_SECTIONS)[number]['value'];

export interface NoteLike extends DayVisibility {
  id: string;
  section?: string | null;
  status?: string | null;
  submitted_by?: string | null;
  sort_order?: number | null;
}

export interface NoteWrite {
  id: string;
  changes: { sort_order: number; section?: string };
}

export const sectionOrderKey = (tourId: string, dayId: string) => 'notes-section-order-' + tourId + '-' + dayId;

const KNOWN = new Set<string>(NOTE_SECTIONS.map((section) => section.value));

/** The stored order with unknown values dropped and missing sections appended in their default order. */
export function orderedSections(stored: unknown): NoteSection[] {
  const kept = Array.isArray(stored) ? stored.filter((value, index, all): value is NoteSection => typeof value === 'string' && KNOWN.has(value) && all.indexOf(value) === index) : [];
  return [...kept, ...NOTE_SECTIONS.map((section) => section.value).filter((value) => !kept.includes(value))];
}

export function readSectionOrder(storage: Pick<Storage, 'getItem'>, key: string): NoteSection[] {
  try {
    return orderedSections(JSON.parse(storage.getItem(key) ?? 'null'));
  } catch {
    return orderedSections(null);
  }
}

export const isPendingNote = (note: NoteLike) => note.status === 'pending';
const isApprovedNote = (note: NoteLike) => !note.status || note.status === 'approved';
const sameEmail = (a: unknown, b: string | null | undefined) => !!b && typeof a === 'string' && a.trim().toLowerCase() === b.trim().toLowerCase();

export const isOwnPendingNote = (note: NoteLike, email: string | null | undefined) => isPendingNote(note) && sameEmail(note.submitted_by, email);

/** Editors see every note; others their own pending notes and the approved notes visible to them. */
export function visibleNotes<N extends NoteLike>(notes: readonly N[], user: { id?: string | null; email?: string | null }, permission: string | null | undefined): N[] {
  if (editsDaySheets(permission)) return [...notes];
  return notes.filter((note) => isOwnPendingNote(note, user.email) || (isApprovedNote(note) && isDayRecordVisible(note, user.id, permission)));
}

export const pendingCount = (notes: readonly NoteLike[]) => notes.filter(isPendingNote).length;

export const pendingTooltip = (count: number) => count + ' note' + (count === 1 ? '' : 's') + ' awaiting approval';

const position = (note: NoteLike) => Number(note.sort_order) || 0;

export function sortedNotes<N extends NoteLike>(notes: readonly N[]): N[] {
  return [...notes].sort((a, b) => position(a) - position(b));
}

/** The visible sections that hold notes, in the user's order, each with its notes by position. */
export function notesBySection<N extends NoteLike>(notes: readonly N[], order: readonly NoteSection[]): { section: NoteSection; notes: N[] }[] {
  return order
    .map((section) => ({ section, notes: sortedNotes(notes.filter((note) => (note.section || 'general') === section)) }))
    .filter((group) => group.notes.length > 0);
}

/** Moves a section to another section's place in the order. */
export function moveSection(order: readonly NoteSection[], moved: NoteSection, target: NoteSection): NoteSection[] {
  const from = order.indexOf(moved);
  const to = order.indexOf(target);
  if (from < 0 || to < 0 || from === to) return [...order];
  const next = order.filter((section) => section !== moved);
  next.splice(to, 0, moved);
  return next;
}

const renumbered = (notes: readonly NoteLike[]): NoteWrite[] => notes.map((note, index) => ({ id: note.id, changes: { sort_order: index } }));

/** A note dropped on another note of its section takes that note's place; the section is renumbered. */
export function reorderWithinSection(sectionNotes: readonly NoteLike[], movedId: string, targetId: string): NoteWrite[] {
  const sorted = sortedNotes(sectionNotes);
  const from = sorted.findIndex((note) => note.id === movedId);
  const to = sorted.findIndex((note) => note.id === targetId);
  if (from < 0 || to < 0 || from === to) return [];
  const [moved] = sorted.splice(from, 1);
  sorted.splice(to, 0, moved);
  return renumbered(sorted);
}

/**
 * A note dropped into another section: before the target note, or at the end without one. The moved note gets
 * the section and its position; every other note of that section is written with its new position.
 */
export function moveToSection(moved: NoteLike, targetNotes: readonly NoteLike[], section: string, beforeId: string | null): NoteWrite[] {
  const sorted = sortedNotes(targetNotes.filter((note) => note.id !== moved.id));
  const at = beforeId ? sorted.findIndex((note) => note.id === beforeId) : -1;
  const index = at < 0 ? sorted.length : at;
  sorted.splice(index, 0, moved);
  return sorted.map((note, place) => (note.id === moved.id ? { id: note.id, changes: { section, sort_order: place } } : { id: note.id, changes: { sort_order: place } }));
}
