// Support messages: which ones a user's conversation lists, the inbox's counts and filters, and the
// mails that accompany a message and an answer.
export interface SupportMessage {
  id: string;
  sender_email?: string | null;
  sender_name?: string | null;
  recipient_email?: string | null;
  subject?: string | null;
  body?: string | null;
  status?: string | null;
  admin_reply?: string | null;
  replied_at?: string | null;
  created_at?: string | null;
}

export const SUPPORT_INBOX = 'admin';

const lower = (value: string | null | undefined) => (value ?? '').trim().toLowerCase();
const newestFirst = (a: SupportMessage, b: SupportMessage) => (b.created_at ?? '').localeCompare(a.created_at ?? '');

/** What the user sent to support and what is addressed to them, newest first, each once. */
export function conversationOf(email: string, messages: SupportMessage[]): SupportMessage[] {
  const me = lower(email);
  const seen = new Set<string>();
  return messages
    .filter((m) => (lower(m.sender_email) === me && m.recipient_email === SUPPORT_INBOX) || lower(m.recipient_email) === me)
    .filter((m) => !seen.has(m.id) && Boolean(seen.add(m.id)))
    .sort(newestFirst);
}

/** Opening a message marks it read only when it is addressed to the reader (support's status is support's). */
export function marksReadOnOpen(message: SupportMessage, readerEmail: string): boolean {
  return message.status === 'unread' && lower(message.recipient_email) === lower(readerEmail);
}

export type InboxFilter = 'all' | 'unread' | 'read' | 'archived';

export function inboxMessages(messages: SupportMessage[], filter: InboxFilter): SupportMessage[] {
  return messages.filter((m) => m.recipient_email === SUPPORT_INBOX && (filter === 'all' || m.status === filter)).sort(newestFirst);
}

export function unreadLabel(messages: SupportMessage[]): string {
  const n = messages.filter((m) => m.recipient_email === SUPPORT_INBOX && m.status === 'unread').length;
  return n === 0 ? 'No unread messages' : `${n} unread message${n > 1 ? 's' : ''}`;
}

export function contactAdminMail(options: { name: string; email: string; subject: string; body: string; site: string }) {
  return {
    subject: `New Message from ${options.name}: ${options.subject}`,
    body: [
      'You have received a new message:', '', `From: ${options.name} (${options.email})`, `Subject: ${options.subject}`, '',
      'Message:', options.body, '', '---', `View in app: ${options.site}`,
    ].join('\n'),
  };
}

export function replyMail(subject: string, reply: string) {
  return { subject: `Re: ${subject}`, body: ['You have received a reply to your message:', '', reply, '', '---', 'Tourvane Team'].join('\n') };
}
