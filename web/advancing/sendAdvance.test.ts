// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { AdvanceRequest } from './advanceRecords';
import { advanceStatus } from './advanceStatus';
import { parseEmailList } from './emailList';
import { sendAdvance, sendResultText, senderOf, type SendCalls, type SendContext } from './sendAdvance';

const NOW = new Date('2026-06-01T10:00:00.000Z');

function context(to: string, cc: string, values: Partial<SendContext> = {}): SendContext {
  return {
    tour: { id: 'tour-1', name: 'Summer', artist_name: 'Band' },
    showDate: { id: 'date-1', name: 'Roundhouse', date: '2026-07-05' },
    category: 'general',
    to: parseEmailList(to),
    cc: parseEmailList(cc),
    template: { id: 'tpl', tour_id: 'tour-1', name: 'general', version: 3, template_attachments: '[{"url":"https://s/a.pdf","name":"a.pdf"}]' },
    extraFiles: [{ filename: 'b.pdf', url: 'https://s/b.pdf' }],
    riderUrl: null,
    sender: { name: 'Sam', email: 'sam@band.test' },
    ...values,
  };
}

function calls(overrides: Partial<SendCalls> = {}) {
  let n = 0;
  const requests: AdvanceRequest[] = [];
  const bodies: Record<string, unknown>[] = [];
  const made: SendCalls = {
    newId: () => `id-${++n}`,
    now: () => NOW,
    insertRequest: vi.fn(async (request: AdvanceRequest) => void requests.push(request)),
    markFailed: vi.fn(async (id: string) => {
      const stored = requests.find((r) => r.id === id);
      if (stored) stored.status = 'failed';
    }),
    sendEmail: vi.fn(async (body: Record<string, unknown>) => {
      bodies.push(body);
      return { data: { success: true }, error: null };
    }),
    ...overrides,
  };
  return { made, requests, bodies };
}

describe('sendAdvance', () => {
  it('makes one request and one e-mail per To address, each carrying every CC', async () => {
    const { made, requests, bodies } = calls();
    const outcome = await sendAdvance(context('a@x.com, b@y.com', 'c@z.com, nope'), made);
    expect(outcome).toEqual({ sent: ['a@x.com', 'b@y.com'], failed: [] });
    expect(requests.map((r) => r.recipient_email)).toEqual(['a@x.com', 'b@y.com']);
    expect(new Set(requests.map((r) => r.token)).size).toBe(2);
    for (const request of requests) {
      expect(request.cc_emails).toBe('["c@z.com"]');
      expect(request.status).toBe('sent');
      expect(new Date(request.expires_at ?? '').getTime() - new Date(request.sent_at ?? '').getTime()).toBe(21 * 86400000);
      expect(request.form_template_version).toBe(3);
    }
    expect(bodies.map((b) => [b.recipient_email, b.token, b.advance_request_id, b.cc_emails, b.email_subject])).toEqual([
      ['a@x.com', requests[0].token, requests[0].id, ['c@z.com'], 'General Advance Form'],
      ['b@y.com', requests[1].token, requests[1].id, ['c@z.com'], 'General Advance Form'],
    ]);
    expect(bodies[0].attachment_urls).toEqual(['https://s/a.pdf', 'https://s/b.pdf']);
    // The template's files (named "name") and the card's ("filename") go with the names they are sent under.
    expect(bodies[0].attachment_files).toEqual([
      { url: 'https://s/a.pdf', filename: 'a.pdf' },
      { url: 'https://s/b.pdf', filename: 'b.pdf' },
    ]);
  });

  it.each([
    ['an error with a message', async () => ({ data: null, error: { message: 'refused' } }), 'refused'],
    ['an error with only error text', async () => ({ data: null, error: { error: 'bad' } }), 'bad'],
    ['an exception', async () => Promise.reject(new Error('down')), 'down'],
  ])('records %s as a failure and goes on', async (_what, sendEmail, text) => {
    const { made } = calls({ sendEmail: vi.fn(sendEmail) as SendCalls['sendEmail'] });
    const outcome = await sendAdvance(context('a@x.com, b@y.com', ''), made);
    expect(outcome.failed).toEqual([{ email: 'a@x.com', error: text }, { email: 'b@y.com', error: text }]);
  });

  it('marks the request of each e-mail that did not go as failed, and leaves the sent ones sent', async () => {
    const answers = [{ data: { success: true }, error: null }, { data: null, error: { message: 'refused' } }, { data: { success: false }, error: null }];
    const { made, requests } = calls({ sendEmail: vi.fn(async () => answers.shift() ?? { data: null, error: null }) });
    const outcome = await sendAdvance(context('a@x.com, b@y.com, c@z.com', ''), made);
    expect(outcome.sent).toEqual(['a@x.com']);
    expect(requests.map((r) => [r.recipient_email, r.status])).toEqual([['a@x.com', 'sent'], ['b@y.com', 'failed'], ['c@z.com', 'failed']]);
    const state = { requests, responses: [], contacts: [{ id: 'g', tour_id: 'tour-1', venue_id: 'date-1', general_contacts: 'b@y.com' }] };
    expect(advanceStatus({ ...state, requests: requests.slice(1) }, 'date-1', 'general').label).toBe('Contacts Added');
  });

  it('says so when a failed request cannot be marked either', async () => {
    const { made } = calls({
      sendEmail: vi.fn(async () => ({ data: null, error: { message: 'refused' } })),
      markFailed: vi.fn(async () => Promise.reject(new Error('offline'))),
    });
    const outcome = await sendAdvance(context('a@x.com', ''), made);
    expect(outcome.failed).toEqual([{ email: 'a@x.com', error: 'refused (and the request could not be marked unsent: offline)' }]);
  });

  it('aborts the whole send when a request cannot be stored', async () => {
    const { made } = calls({ insertRequest: async () => Promise.reject(new Error('offline')) });
    await expect(sendAdvance(context('a@x.com', ''), made)).rejects.toThrow('Failed to create advance request: offline');
    expect(made.sendEmail).not.toHaveBeenCalled();
  });

  it('names a failure of the whole send that came without words', async () => {
    const { made } = calls({
      newId: () => {
        throw new Error('');
      },
    });
    await expect(sendAdvance(context('a@x.com', ''), made)).rejects.toThrow(/^Failed to send advance forms$/);
  });

  it('stores null CCs and version 1 without a template', async () => {
    const { made, requests } = calls();
    await sendAdvance(context('a@x.com', '', { template: null }), made);
    expect([requests[0].cc_emails, requests[0].form_template_version, requests[0].template_id]).toEqual([null, 1, null]);
  });
});

describe('texts', () => {
  it.each([
    [{ sent: ['a', 'b'], failed: [] }, 1, "✅ Successfully sent to 2 recipient(s) with 1 CC'd"],
    [{ sent: ['a'], failed: [] }, 0, '✅ Successfully sent to 1 recipient(s)'],
    [{ sent: ['a'], failed: [{ email: 'b', error: 'x' }] }, 0, '⚠️ Sent to 1 recipients, failed for 1\n\nErrors:\nb: x'],
    [{ sent: [], failed: [] }, 0, null],
  ])('%j', (outcome, cc, text) => {
    expect(sendResultText(outcome, cc)).toBe(text);
  });

  it.each([
    [{ email: 'sam@band.test', full_name: ' Sam Smith ' }, 'Sam Smith'],
    [{ email: 'sam@band.test', full_name: '' }, 'sam'],
  ])('sender of %j', (user, name) => {
    expect(senderOf(user).name).toBe(name);
  });
});
