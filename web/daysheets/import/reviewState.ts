// The review's choices: per group (schedule, contacts, notes) the excluded positions, and switches for the
// venue information and the hotel. All included at first.
import type { Extraction } from './extraction';

export type ReviewGroup = 'schedule_items' | 'contacts' | 'notes';
export type GroupTick = true | false | 'indeterminate';

export interface ReviewChoices {
  excluded: Record<ReviewGroup, ReadonlySet<number>>;
  venue: boolean;
  hotel: boolean;
}

export const REVIEW_GROUPS: readonly { group: ReviewGroup; one: string; many: string }[] = [
  { group: 'schedule_items', one: ' schedule item', many: ' schedule items' },
  { group: 'contacts', one: ' contact', many: ' contacts' },
  { group: 'notes', one: ' note', many: ' notes' },
];

export function initialChoices(): ReviewChoices {
  return { excluded: { schedule_items: new Set(), contacts: new Set(), notes: new Set() }, venue: true, hotel: true };
}

/** Ticked with nothing excluded, cleared with everything excluded, mixed in between. */
export function groupTick(excluded: ReadonlySet<number>, size: number): GroupTick {
  if (excluded.size === 0) return true;
  if (excluded.size >= size) return false;
  return 'indeterminate';
}

/** The group's caption: n + " schedule items", or k + " of " + n + " schedule items" when some are excluded. */
export function groupCaption(group: ReviewGroup, excluded: ReadonlySet<number>, size: number): string {
  const words = REVIEW_GROUPS.find((entry) => entry.group === group)!;
  const noun = size === 1 ? words.one : words.many;
  return excluded.size === 0 ? size + noun : size - excluded.size + ' of ' + size + noun;
}

/** Ticking the group box: includes all when some or all were excluded, otherwise excludes all. */
export function toggleGroup(choices: ReviewChoices, group: ReviewGroup, size: number): ReviewChoices {
  const next = choices.excluded[group].size > 0 ? new Set<number>() : new Set(Array.from({ length: size }, (_, index) => index));
  return { ...choices, excluded: { ...choices.excluded, [group]: next } };
}

export function toggleItem(choices: ReviewChoices, group: ReviewGroup, index: number): ReviewChoices {
  const next = new Set(choices.excluded[group]);
  if (next.has(index)) next.delete(index);
  else next.add(index);
  return { ...choices, excluded: { ...choices.excluded, [group]: next } };
}

/** What "Import Selected" writes: the included items of each group, the venue facts and hotel when switched on. */
export function selectedFindings(extraction: Extraction, choices: ReviewChoices): Extraction {
  const keep = <T>(items: T[], group: ReviewGroup) => items.filter((_, index) => !choices.excluded[group].has(index));
  return {
    schedule_items: keep(extraction.schedule_items, 'schedule_items'),
    contacts: keep(extraction.contacts, 'contacts'),
    notes: keep(extraction.notes, 'notes'),
    venue_info: choices.venue ? extraction.venue_info : null,
    hotel_info: choices.hotel ? extraction.hotel_info : null,
  };
}
