import { describe, expect, it } from 'vitest';
import type { AdvanceRequest } from '../advanceRecords';
import { ccPrefill, chaseHtml, isBlankHtml, optimisticMessage, productSender, replyBody } from './replyMessage';
import { syncFailureToast, syncReasonToast } from './syncReport';
import type { AdvanceEmailMessage } from './threadRecords';

const request: AdvanceRequest = {
  id: 'r1', tour_id: 't1', venue_id: 'd1', venue_name: 'Apollo', category: 'production', recipient_email: 'pm@venue.test', status: 'sent', token: 'x',
};

describe('isBlankHtml', () => {
  it.each([
    ['', true],
    ['<p><br></p>', true],
    ['<p>&nbsp; </p>\n', true],
    ['<p>x</p>', false],
    ['<ul><li>&amp;</li></ul>', false],
  ])('%j → %s', (html, blank) => {
    expect(isBlankHtml(html)).toBe(blank);
  });
});

describe('ccPrefill', () => {
  const message = (cc: unknown): AdvanceEmailMessage => ({ id: 'm', thread_id: 't', direction: 'outbound', cc_emails: cc });
  it.each([
    ['copies to the promoter and the user leave only the second promoter', [message(JSON.stringify(['PM@venue.test', 'Second@Venue.test', 'me@tour.test']))], 'second@venue.test'],
    ['arrays and texts, each address once', [message(['a@x.test']), message(JSON.stringify(['A@x.test', 'b@y.test']))], 'a@x.test, b@y.test'],
    ['unreadable lists are none', [message('not json'), message(null)], ''],
  ])('%s', (_, messages, text) => {
    expect(ccPrefill(messages, 'Me@Tour.test', 'pm@venue.test')).toBe(text);
  });
});

describe('replyBody', () => {
  it.each([
    ['without a thread: the first message, subject from the venue name', undefined, { subject: 'Re: Advance Form - Apollo' }],
    ['with a thread: its id and subject', { id: 'th1', tour_id: 't1', subject: 'Band Logistics - Apollo' }, { thread_id: 'th1', subject: 'Band Logistics - Apollo' }],
  ])('%s', (_, thread, expected) => {
    const body = replyBody({ request, thread, panelCategory: 'general', html: '<p>Hi</p>', ccText: 'a@x.test, nonsense , b@y.test', attachments: [] });
    expect(body).toMatchObject({ ...expected, recipient_email: 'pm@venue.test', cc_emails: ['a@x.test', 'b@y.test'], category: 'production', venue_id: 'd1' });
    if (!thread) expect(body).not.toHaveProperty('thread_id');
  });

  it('makes an optimistic copy keyed by time, with no CC list when there is none', () => {
    const body = replyBody({ request, thread: undefined, panelCategory: 'general', html: '<p>Hi</p>', ccText: '', attachments: [] });
    const copy = optimisticMessage(body, 'me@tour.test', new Date(1000));
    expect(copy).toMatchObject({ id: 'optimistic-1000', direction: 'outbound', to_emails: '["pm@venue.test"]', cc_emails: null, optimistic: true });
  });
});

describe('productSender', () => {
  it.each([
    [{ email: 'ada@tour.test', full_name: 'Ada Lovelace' }, null, { sender_email: 'ada@tour.test', sender_name: 'Ada Lovelace' }],
    [{ email: 'ada@tour.test' }, 'ada@gmail.test', { sender_email: 'ada@gmail.test', sender_name: 'ada' }],
  ])('%j, %s', (user, connected, sender) => {
    expect(productSender(user, connected)).toEqual(sender);
  });
});

describe('chaseHtml', () => {
  it.each([
    ['General', 'Apollo', 'nudge on the general advance for Apollo —'],
    ['production', '<img src=x onerror=alert(1)>', 'for &lt;img src=x onerror=alert(1)&gt; —'],
    ['hospitality', null, 'for this show —'],
  ])('%s / %s', (category, name, part) => {
    expect(chaseHtml(category, name)).toContain(part);
  });
});

describe('sync reports', () => {
  it.each([
    [{ synced: 2 }, null],
    [{ reason: 'no_connection' }, { title: 'Email not connected', description: 'Connect your email in Profile settings.' }],
    [{ reason: 'connection_query_error' }, { title: 'Email sync — server error looking up your connection', description: 'unknown (code: n/a)' }],
    [{ reason: 'connection_query_error', error: 'boom', code: '42P01' }, { title: 'Email sync — server error looking up your connection', description: 'boom (code: 42P01)' }],
    [{ reason: 'no_row' }, { title: 'Email sync — no connection row', description: 'Try reconnecting from Profile settings.' }],
    [{ reason: 'access_token_null_in_view' }, { title: 'Email sync — access token not readable', description: 'Likely encryption/decryption mismatch. Try reconnecting.' }],
  ])('%j', (answer, toast) => {
    expect(syncReasonToast(answer)).toEqual(toast);
  });

  it.each([
    ['Failed to fetch', null],
    ['NetworkError when attempting to fetch resource.', null],
    ['Failed to send a request to the Edge Function', null],
    ['The mail provider did not list the mailbox (status 500)', { title: 'Failed to sync replies', description: 'The mail provider did not list the mailbox (status 500)' }],
  ])('%s', (message, toast) => {
    expect(syncFailureToast(message)).toEqual(toast);
  });
});
