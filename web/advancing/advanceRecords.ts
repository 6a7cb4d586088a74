// The advance records as the Advance page and the public form read them.

export const STANDARD_CATEGORIES = ['general', 'production', 'hospitality'] as const;
export type StandardCategory = (typeof STANDARD_CATEGORIES)[number];

export const isStandardCategory = (category: string): category is StandardCategory =>
  (STANDARD_CATEGORIES as readonly string[]).includes(category);
export const isCustomCategory = (category: string | null | undefined): boolean => (category ?? '').startsWith('custom_');

/** "general" → "General". */
export const capitalised = (text: string): string => (text ? text[0].toUpperCase() + text.slice(1) : text);

export interface AdvanceRequest {
  id: string;
  tour_id: string;
  venue_id: string;
  venue_name?: string | null;
  show_date?: string | null;
  category: string;
  recipient_email: string;
  cc_emails?: string | null;
  status: 'sent' | 'opened' | 'submitted' | string;
  sent_at?: string | null;
  token: string;
  expires_at?: string | null;
  form_template_version?: number | null;
  template_id?: string | null;
  opened_at?: string | null;
  is_test?: boolean | null;
  created_at?: string;
}

export interface AdvanceResponse {
  id: string;
  advance_request_id: string;
  tour_id: string;
  venue_id: string;
  category: string;
  response_data: string | null;
  submitted_at: string | null;
  allocation_status?: string | null;
}

export interface AdvanceQuestion {
  id: string;
  label: string;
  type: 'text' | 'textarea' | 'email' | 'phone' | 'number' | 'upload' | string;
  required?: boolean;
}

export interface AdvanceFormTemplate {
  id: string;
  tour_id: string;
  name: string;
  title?: string | null;
  description?: string | null;
  email_body?: string | null;
  email_signoff?: string | null;
  email_subject?: string | null;
  questions_json?: string | null;
  template_attachments?: string | null;
  version?: number | null;
  is_active?: boolean | null;
  attach_rider?: boolean | null;
  rider_id?: string | null;
}

export interface AdvanceContactGroup {
  id: string;
  tour_id: string;
  venue_id: string;
  [field: string]: unknown;
}

export interface AdvanceMessage {
  id: string;
  advance_request_id: string;
  sender_type?: string | null;
  sender_email?: string | null;
  message?: string | null;
  attachments?: unknown;
  created_at?: string;
}

/** The To or CC field of a category in a contact group. */
export const contactField = (category: string, cc = false): string => category + (cc ? '_cc_contacts' : '_contacts');

/** A JSON text that should hold a list; anything unreadable is an empty list. */
export function jsonList<T>(text: string | null | undefined): T[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? (value as T[]) : [];
  } catch {
    return [];
  }
}
