// What the reply box sends: the refusal of an empty body, the CC pre-fill and the message the mail
// functions take, with the optimistic copy shown until the list is read again.
import { escapeHtml } from '../../daysheets/import/importRecords';
import type { AdvanceRequest } from '../advanceRecords';
import { listOf, type AdvanceEmailMessage, type AdvanceEmailThread, type MessageAttachment } from './threadRecords';

/** Nothing but tags, "&nbsp;" and white space. */
export function isBlankHtml(html: string): boolean {
  return html.replace(/<[^>]*>/g, '').replace(/&nbsp;/g, '').replace(/\s/g, '').length === 0;
}

/** The CC parts of the field: split at commas, trimmed, those holding "@". */
export function ccParts(text: string): string[] {
  return text
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part.includes('@'));
}

/** Everyone copied on the thread so far, lower-cased, without the user and the request's recipient. */
export function ccPrefill(messages: AdvanceEmailMessage[], ownEmail: string | null | undefined, recipient: string): string {
  const left = new Set([(ownEmail ?? '').toLowerCase(), recipient.toLowerCase()]);
  const found: string[] = [];
  for (const message of messages) {
    for (const address of listOf<unknown>(message.cc_emails)) {
      if (typeof address !== 'string') continue;
      const lower = address.trim().toLowerCase();
      if (lower && !left.has(lower) && !found.includes(lower)) found.push(lower);
    }
  }
  return found.join(', ');
}

export interface ReplyInput {
  request: AdvanceRequest;
  thread: AdvanceEmailThread | undefined;
  panelCategory: string;
  html: string;
  ccText: string;
  attachments: MessageAttachment[];
}

export interface ReplyBody {
  thread_id?: string;
  recipient_email: string;
  cc_emails: string[];
  subject: string;
  message_body: string;
  attachments: MessageAttachment[];
  advance_request_id: string;
  tour_id: string;
  venue_id: string;
  category: string;
  sender_email?: string;
  sender_name?: string;
}

export function replyBody({ request, thread, panelCategory, html, ccText, attachments }: ReplyInput): ReplyBody {
  return {
    ...(thread ? { thread_id: thread.id } : {}),
    recipient_email: request.recipient_email,
    cc_emails: ccParts(ccText),
    subject: thread?.subject || 'Re: Advance Form - ' + (request.venue_name ?? ''),
    message_body: html,
    attachments,
    advance_request_id: request.id,
    tour_id: request.tour_id,
    venue_id: request.venue_id,
    category: request.category || panelCategory || 'general',
  };
}

/** The copy shown at once, before the backend has recorded the message. */
export function optimisticMessage(body: ReplyBody, ownEmail: string, now: Date): AdvanceEmailMessage {
  return {
    id: 'optimistic-' + now.getTime(),
    thread_id: body.thread_id ?? '',
    advance_request_id: body.advance_request_id,
    direction: 'outbound',
    sender_email: ownEmail,
    from_email: ownEmail,
    to_email: body.recipient_email,
    to_emails: JSON.stringify([body.recipient_email]),
    cc_emails: body.cc_emails.length > 0 ? JSON.stringify(body.cc_emails) : null,
    subject: body.subject || 'Advance Form',
    body: body.message_body,
    sent_at: now.toISOString(),
    optimistic: true,
  };
}

/** The sender a product-sender reply names: the connected address, else the user's; their name, else the address's local part. */
export function productSender(user: { email?: string | null; full_name?: string | null }, connectedEmail: string | null): { sender_email: string; sender_name: string } {
  const email = connectedEmail || user.email || '';
  return { sender_email: email, sender_name: user.full_name || (user.email ?? '').split('@')[0] };
}

/** The "Chase" text of a sent card; the date's name is escaped, it goes into HTML. */
export function chaseHtml(category: string, dateName: string | null | undefined): string {
  const name = dateName ? escapeHtml(dateName) : 'this show';
  return `<p>Hi,</p><p>Just a quick nudge on the ${escapeHtml(category.toLowerCase())} advance for ${name} — could you fill it in when you get a chance?</p><p>Many thanks.</p>`;
}
