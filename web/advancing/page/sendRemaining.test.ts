// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AdvanceRequest } from '../advanceRecords';
import { remainingCandidates, remainingConfirmation, sendRemainingLabel } from './sendRemaining';

const request = (category: string, status: string): AdvanceRequest => ({
  id: category, tour_id: 't', venue_id: 'v', category, recipient_email: 'a@b.co', status, token: category,
});

describe('send remaining', () => {
  it.each([
    ['general submitted, production without contacts', [request('general', 'submitted')], { general_contacts: 'a@b.co', hospitality_contacts: 'h@b.co' }, ['hospitality']],
    ['an opened request counts as sent', [request('general', 'opened')], { general_contacts: 'a@b.co', production_contacts: 'p@b.co' }, ['production']],
    ['nothing sent yet', [], { general_contacts: 'a', production_contacts: 'b', hospitality_contacts: 'c' }, ['general', 'production', 'hospitality']],
  ])('%s', (_what, requests, contacts, expected) => {
    const state = { requests, responses: [], contacts: [{ id: 'g', tour_id: 't', venue_id: 'v', ...contacts }] };
    expect(remainingCandidates(state, 'v')).toEqual(expected);
  });

  it.each([
    [['Not Started', 'Contacts Added', 'Not Started'], 'Send all (3)'],
    [['Sent', 'Contacts Added', 'Not Started'], 'Send remaining (2)'],
    [['Submitted', 'Allocated', 'Sent'], null],
  ] as const)('%j → %s', (statuses, label) => {
    expect(sendRemainingLabel([...statuses])).toBe(label);
  });

  it.each([
    [['hospitality'], 'Send 1 advance for Roundhouse?\n\n• Hospitality'],
    [['general', 'production'], 'Send 2 advances for Roundhouse?\n\n• General\n• Production'],
  ])('%j', (candidates, text) => {
    expect(remainingConfirmation('Roundhouse', candidates)).toBe(text);
  });
});
