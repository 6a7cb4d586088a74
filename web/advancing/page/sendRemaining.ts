// "Send all" / "Send remaining": the standard categories of a date that have recipients and were not
// sent yet, in the order general, production, hospitality.
import { STANDARD_CATEGORIES, capitalised, contactField, type StandardCategory } from '../advanceRecords';
import { advanceStatus, isSentOrBeyond, type AdvanceState, type AdvanceStatusLabel } from '../advanceStatus';

export function remainingCandidates(state: AdvanceState, venueId: string): StandardCategory[] {
  const group = state.contacts.find((g) => g.venue_id === venueId);
  return STANDARD_CATEGORIES.filter(
    (category) => ((group?.[contactField(category)] ?? '') as string).trim() !== '' && !isSentOrBeyond(advanceStatus(state, venueId, category).label),
  );
}

export function remainingConfirmation(dateName: string, candidates: string[]): string {
  return (
    'Send ' + candidates.length + ' advance' + (candidates.length === 1 ? '' : 's') + ' for ' + dateName + '?\n\n' +
    candidates.map((category) => '• ' + capitalised(category)).join('\n')
  );
}

/** The button's text, or null when nothing is left to send. */
export function sendRemainingLabel(statuses: AdvanceStatusLabel[]): string | null {
  const done = statuses.filter(isSentOrBeyond).length;
  const left = 3 - done;
  if (left <= 0) return null;
  return 'Send ' + (done === 0 ? 'all' : 'remaining') + ' (' + left + ')';
}
