// The state of one show date's category, from its requests, responses and contacts.
import type { AdvanceContactGroup, AdvanceRequest, AdvanceResponse } from './advanceRecords';
import { contactField } from './advanceRecords';

/** The status of a request whose e-mail could not be sent; it counts as not sent. */
export const FAILED_REQUEST_STATUS = 'failed';

export type AdvanceStatusLabel = 'Allocated' | 'Submitted' | 'Sent' | 'Contacts Added' | 'Not Started';

export interface AdvanceStatus {
  label: AdvanceStatusLabel;
  colour: 'blue' | 'green' | 'yellow' | 'grey' | 'dark-grey';
}

export interface AdvanceState {
  requests: AdvanceRequest[];
  responses: AdvanceResponse[];
  contacts: AdvanceContactGroup[];
}

/** The first rule that holds; test requests never count. */
export function advanceStatus(state: AdvanceState, venueId: string, category: string): AdvanceStatus {
  if (state.responses.some((r) => r.venue_id === venueId && r.category === category && r.allocation_status === 'allocated'))
    return { label: 'Allocated', colour: 'blue' };
  const requests = state.requests.filter((r) => r.venue_id === venueId && r.category === category && !r.is_test);
  if (requests.some((r) => r.status === 'submitted')) return { label: 'Submitted', colour: 'green' };
  if (requests.some((r) => r.status === 'sent' || r.status === 'opened')) return { label: 'Sent', colour: 'yellow' };
  const group = state.contacts.find((c) => c.venue_id === venueId);
  if (((group?.[contactField(category)] ?? '') as string).trim() !== '') return { label: 'Contacts Added', colour: 'grey' };
  return { label: 'Not Started', colour: 'dark-grey' };
}

export const isSentOrBeyond = (label: AdvanceStatusLabel): boolean => label === 'Sent' || label === 'Submitted' || label === 'Allocated';
export const isSubmittedOrBeyond = (label: AdvanceStatusLabel): boolean => label === 'Submitted' || label === 'Allocated';

/** The card's badge. */
export function statusBadge(label: AdvanceStatusLabel, customThread: boolean): string {
  if (customThread) return 'Thread';
  if (isSubmittedOrBeyond(label)) return 'Submitted';
  if (label === 'Sent') return 'Sent · waiting';
  if (label === 'Contacts Added') return 'Ready to send';
  return 'Not started';
}

/** The date list's bar colour for a category. */
export function statusBar(label: AdvanceStatusLabel): 'green' | 'amber' | 'grey' {
  if (isSubmittedOrBeyond(label)) return 'green';
  return label === 'Sent' ? 'amber' : 'grey';
}
