// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { contactAdminMail, conversationOf, inboxMessages, marksReadOnOpen, replyMail, unreadLabel, type SupportMessage } from './supportMessages';

const m = (id: string, fields: Partial<SupportMessage>): SupportMessage => ({ id, status: 'unread', ...fields });
const messages = [
  m('sent', { sender_email: 'Me@example.test', recipient_email: 'admin', created_at: '2027-01-01T10:00:00.000Z' }),
  m('notice', { sender_email: 'eve@example.test', recipient_email: ' me@example.test', created_at: '2027-01-02T10:00:00.000Z' }),
  m('to-someone', { sender_email: 'me@example.test', recipient_email: 'sam@example.test', created_at: '2027-01-03T10:00:00.000Z' }),
  m('other-support', { sender_email: 'sam@example.test', recipient_email: 'admin', status: 'read', created_at: '2027-01-04T10:00:00.000Z' }),
  m('archived', { sender_email: 'sam@example.test', recipient_email: 'admin', status: 'archived', created_at: '2027-01-05T10:00:00.000Z' }),
];

describe('support messages', () => {
  it('a conversation holds what the user sent to support and what is addressed to them, newest first', () => {
    expect(conversationOf('me@example.test', messages).map((x) => x.id)).toEqual(['notice', 'sent']);
  });

  it.each<[string, SupportMessage, boolean]>([
    ['an unread notice to the reader', messages[1], true],
    ['the reader\'s own message to support', messages[0], false],
    ['a read notice', { ...messages[1], status: 'read' }, false],
  ])('opening %s marks it read: %s', (_name, message, marks) => expect(marksReadOnOpen(message, 'ME@example.test')).toBe(marks));

  it.each([
    ['all', ['archived', 'other-support', 'sent']], ['unread', ['sent']], ['read', ['other-support']], ['archived', ['archived']],
  ] as const)('inbox filter %s', (filter, ids) => expect(inboxMessages(messages, filter).map((x) => x.id)).toEqual(ids));

  it.each([
    [[], 'No unread messages'], [[messages[0]], '1 unread message'], [[messages[0], { ...messages[0], id: 'x' }], '2 unread messages'],
    [[messages[1]], 'No unread messages'],
  ])('unread label %#', (list, label) => expect(unreadLabel(list)).toBe(label));

  it('writes the mails', () => {
    const mail = contactAdminMail({ name: 'Mary Smith', email: 'mary@example.test', subject: 'Help', body: 'Line 1\nLine 2', site: 'https://s' });
    expect(mail.subject).toBe('New Message from Mary Smith: Help');
    expect(mail.body).toBe('You have received a new message:\n\nFrom: Mary Smith (mary@example.test)\nSubject: Help\n\nMessage:\nLine 1\nLine 2\n\n---\nView in app: https://s');
    expect(replyMail('Help', 'Done')).toEqual({ subject: 'Re: Help', body: 'You have received a reply to your message:\n\nDone\n\n---\nTourvane Team' });
  });
});
