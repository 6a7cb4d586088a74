// How the day sheet is laid out: which cards are folded (kept on the device under "tourvane_collapsed"), the
// wide screen's columns, the narrow screen's tabs and the schedule's narrow layout ("tourvane_schedule_view").
import type { DaySheetSection, NarrowTab } from './daySheetSections';

export const COLLAPSED_KEY = 'tourvane_collapsed';
export const SCHEDULE_VIEW_KEY = 'tourvane_schedule_view';
/** The right-hand "Tour Dates" column folds like a section. */
export const TOUR_DATES_KEY = 'tour_dates';

export type CollapsedState = Readonly<Record<string, boolean>>;
export type ScheduleView = 'comfort' | 'compact';

/** The stored map of folded cards; anything that is not an object of true/false values counts as nothing folded. */
export function parseCollapsed(text: string | null | undefined): CollapsedState {
  if (!text) return {};
  try {
    const value: unknown = JSON.parse(text);
    if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
    return Object.fromEntries(Object.entries(value).filter(([, folded]) => typeof folded === 'boolean')) as CollapsedState;
  } catch {
    return {};
  }
}

export function isCollapsed(state: CollapsedState, key: string): boolean {
  return state[key] === true;
}

/** The map after the card's header button was pressed: a folded card opens, any other folds. */
export function toggledCollapsed(state: CollapsedState, key: string): CollapsedState {
  return { ...state, [key]: !isCollapsed(state, key) };
}

/** "compact" when stored so, else the default "comfort". */
export function parseScheduleView(text: string | null | undefined): ScheduleView {
  return text === 'compact' ? 'compact' : 'comfort';
}

export const WIDE_COLUMNS = [1, 2, 3] as const;

export function sectionsInColumn(sections: readonly DaySheetSection[], column: DaySheetSection['column']): DaySheetSection[] {
  return sections.filter((section) => section.column === column);
}

export const NARROW_TABS: readonly { key: NarrowTab; label: string }[] = [
  { key: 'schedule', label: 'Schedule' },
  { key: 'notes_files', label: 'Notes & Files' },
  { key: 'venue', label: 'Venue' },
  { key: 'hotels_travel', label: 'Hotels & Travel' },
  { key: 'contacts_guests', label: 'Contacts & Guests' },
  { key: 'map', label: 'Map' },
];

export function sectionsOnTab(sections: readonly DaySheetSection[], tab: NarrowTab): DaySheetSection[] {
  return sections.filter((section) => section.narrowTab === tab);
}

/** The narrow card's place line: the last two comma-separated parts of an address. */
export function shortPlace(address: string | null | undefined): string {
  return (address ?? '')
    .split(',')
    .map((part) => part.trim())
    .filter(Boolean)
    .slice(-2)
    .join(', ');
}
