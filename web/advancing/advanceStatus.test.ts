// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AdvanceRequest, AdvanceResponse } from './advanceRecords';
import { advanceStatus, statusBadge, statusBar } from './advanceStatus';

const request = (values: Partial<AdvanceRequest>): AdvanceRequest => ({
  id: 'r', tour_id: 't', venue_id: 'v', category: 'general', recipient_email: 'a@b.co', status: 'sent', token: 'k', ...values,
});
const response = (values: Partial<AdvanceResponse>): AdvanceResponse => ({
  id: 's', advance_request_id: 'r', tour_id: 't', venue_id: 'v', category: 'general', response_data: '{}', submitted_at: null, ...values,
});

describe('advanceStatus', () => {
  it.each([
    ['an allocated response', { responses: [response({ allocation_status: 'allocated' })] }, 'Allocated'],
    ['a submitted request', { requests: [request({ status: 'submitted' }), request({ status: 'sent' })] }, 'Submitted'],
    ['an opened request', { requests: [request({ status: 'opened' })] }, 'Sent'],
    ['a sent request of another category', { requests: [request({ category: 'production' })] }, 'Not Started'],
    ['only a test request', { requests: [request({ is_test: true })] }, 'Not Started'],
    ['contacts only', { contacts: [{ id: 'c', tour_id: 't', venue_id: 'v', general_contacts: ' a@b.co ' }] }, 'Contacts Added'],
    ['blank contacts', { contacts: [{ id: 'c', tour_id: 't', venue_id: 'v', general_contacts: '   ' }] }, 'Not Started'],
  ])('%s → %s', (_what, state, label) => {
    expect(advanceStatus({ requests: [], responses: [], contacts: [], ...state }, 'v', 'general').label).toBe(label);
  });
});

describe('badges and bars', () => {
  it.each([
    ['Allocated', false, 'Submitted', 'green'],
    ['Submitted', false, 'Submitted', 'green'],
    ['Sent', false, 'Sent · waiting', 'amber'],
    ['Contacts Added', false, 'Ready to send', 'grey'],
    ['Not Started', false, 'Not started', 'grey'],
    ['Sent', true, 'Thread', 'amber'],
  ] as const)('%s (custom %s)', (label, custom, badge, bar) => {
    expect(statusBadge(label, custom)).toBe(badge);
    expect(statusBar(label)).toBe(bar);
  });
});
