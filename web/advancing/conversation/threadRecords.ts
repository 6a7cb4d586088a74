// The e-mail threads of advance requests and their messages, as the conversation panel reads them.
import { jsonList } from '../advanceRecords';

export interface AdvanceEmailThread {
  id: string;
  tour_id: string;
  venue_id?: string | null;
  advance_request_id?: string | null;
  category?: string | null;
  title?: string | null;
  subject?: string | null;
  recipient_email?: string | null;
  created_at?: string;
}

export interface MessageAttachment {
  filename?: string;
  url: string;
  content_type?: string;
  size?: number;
}

export interface AdvanceEmailMessage {
  id: string;
  thread_id: string;
  advance_request_id?: string | null;
  direction: 'outbound' | 'inbound' | string;
  sender_email?: string | null;
  from_email?: string | null;
  to_email?: string | null;
  to_emails?: unknown;
  cc_emails?: unknown;
  subject?: string | null;
  body?: string | null;
  sent_at?: string | null;
  attachments?: unknown;
  optimistic?: boolean;
}

/** A list stored as JSON text or as an array; anything unreadable is none. */
export function listOf<T>(value: unknown): T[] {
  if (Array.isArray(value)) return value as T[];
  return typeof value === 'string' ? jsonList<T>(value) : [];
}

/** The messages of a thread, oldest first. */
export function threadMessages(messages: AdvanceEmailMessage[], threadId: string | undefined): AdvanceEmailMessage[] {
  if (!threadId) return [];
  return messages.filter((m) => m.thread_id === threadId).sort((a, b) => (a.sent_at ?? '').localeCompare(b.sent_at ?? ''));
}
