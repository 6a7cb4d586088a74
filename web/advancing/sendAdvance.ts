// Sending the advance of one show date and category: one request, token and e-mail per To address,
// every CC on each. The backend calls are handed in, so the rule is tested without a network.
import { capitalised, jsonList, type AdvanceFormTemplate, type AdvanceRequest } from './advanceRecords';
import type { EmailList } from './emailList';

export const ADVANCE_LIFETIME_MS = 21 * 24 * 60 * 60 * 1000;

export interface SendFile {
  filename?: string;
  name?: string;
  url: string;
}

export interface SendContext {
  tour: { id: string; name?: string | null; artist_name?: string | null };
  showDate: { id: string; name?: string | null; date?: string | null };
  category: string;
  to: EmailList;
  cc: EmailList;
  template: AdvanceFormTemplate | null;
  extraFiles: SendFile[];
  riderUrl: string | null;
  sender: { name: string; email: string };
}

export interface SendCalls {
  newId: () => string;
  now: () => Date;
  /** Inserts the request; throws with the backend's message on failure. */
  insertRequest: (request: AdvanceRequest) => Promise<void>;
  /** Marks a stored request whose e-mail did not go as failed, so that it is neither shown nor counted as sent; throws on failure. */
  markFailed: (requestId: string) => Promise<void>;
  /** Calls send-advance-email; answers the function's data and error. */
  sendEmail: (body: Record<string, unknown>) => Promise<{ data: { success?: boolean } | null; error: { message?: string; error?: string } | null }>;
}

export interface SendOutcome {
  sent: string[];
  failed: { email: string; error: string }[];
}

/** The template's files followed by the card's files, each with the name it is sent under. */
export function attachmentFiles(template: AdvanceFormTemplate | null, extraFiles: SendFile[]): { url: string; filename: string }[] {
  return [...jsonList<SendFile>(template?.template_attachments), ...extraFiles]
    .filter((file) => Boolean(file.url))
    .map((file) => ({ url: file.url, filename: file.filename || file.name || '' }));
}

/** The template's files followed by the card's files, as URLs. */
export function attachmentUrls(template: AdvanceFormTemplate | null, extraFiles: SendFile[]): string[] {
  return attachmentFiles(template, extraFiles).map((file) => file.url);
}

/** The request of an e-mail that did not go is marked failed; the failure text says when even that did not work. */
async function withFailedMark(failure: string, requestId: string, calls: SendCalls): Promise<string> {
  try {
    await calls.markFailed(requestId);
    return failure;
  } catch (error) {
    console.error('[advance] marking request ' + requestId + ' failed did not work:', error);
    return failure + ' (and the request could not be marked unsent: ' + ((error instanceof Error && error.message) || 'unknown error') + ')';
  }
}

/** Sends a category's advance to every valid To address; a failure of the whole send carries its own words. */
export async function sendAdvance(context: SendContext, calls: SendCalls): Promise<SendOutcome> {
  try {
    return await sendEach(context, calls);
  } catch (error) {
    const message = error instanceof Error ? error.message : '';
    throw new Error(message || 'Failed to send advance forms', { cause: error });
  }
}

async function sendEach(context: SendContext, calls: SendCalls): Promise<SendOutcome> {
  const { tour, showDate, category, template } = context;
  const outcome: SendOutcome = { sent: [], failed: [] };
  const subject = template?.email_subject || capitalised(category) + ' Advance Form';
  const ccJson = context.cc.valid.length > 0 ? JSON.stringify(context.cc.valid) : null;
  for (const email of context.to.valid) {
    const sentAt = calls.now();
    const request: AdvanceRequest = {
      id: calls.newId(),
      tour_id: tour.id,
      venue_id: showDate.id,
      venue_name: showDate.name ?? null,
      show_date: showDate.date ?? null,
      category,
      recipient_email: email,
      cc_emails: ccJson,
      status: 'sent',
      sent_at: sentAt.toISOString(),
      token: calls.newId(),
      expires_at: new Date(sentAt.getTime() + ADVANCE_LIFETIME_MS).toISOString(),
      form_template_version: template?.version ?? 1,
      template_id: template?.id ?? null,
    };
    try {
      await calls.insertRequest(request);
    } catch (error) {
      throw new Error('Failed to create advance request: ' + (error instanceof Error ? error.message : String(error)), { cause: error });
    }
    let failure: string | null = null;
    try {
      const { data, error } = await calls.sendEmail({
        recipient_email: email,
        cc_emails: context.cc.valid,
        tour_id: tour.id,
        venue_id: showDate.id,
        tour_name: tour.name ?? '',
        artist_name: tour.artist_name ?? '',
        venue_name: showDate.name ?? '',
        show_date: showDate.date ?? '',
        category,
        token: request.token,
        email_signoff: template?.email_signoff ?? '',
        email_subject: subject,
        email_body: template?.email_body ?? '',
        template_id: template?.id ?? null,
        advance_request_id: request.id,
        rider_attachment_url: context.riderUrl,
        attachment_urls: attachmentUrls(template, context.extraFiles),
        attachment_files: attachmentFiles(template, context.extraFiles),
        sender_name: context.sender.name,
        sender_email: context.sender.email,
      });
      if (error) failure = error.message || error.error || JSON.stringify(error);
      else if (!data?.success) failure = 'The e-mail was not sent';
    } catch (error) {
      failure = (error instanceof Error && error.message) || 'Unknown error';
    }
    if (failure === null) outcome.sent.push(email);
    else outcome.failed.push({ email, error: await withFailedMark(failure, request.id, calls) });
  }
  return outcome;
}

/** The alert after a send (null: nothing at all was tried). */
export function sendResultText(outcome: SendOutcome, ccCount: number): string | null {
  const total = outcome.sent.length + outcome.failed.length;
  if (total === 0) return null;
  if (outcome.failed.length === 0) return '✅ Successfully sent to ' + outcome.sent.length + ' recipient(s)' + (ccCount > 0 ? ' with ' + ccCount + " CC'd" : '');
  return (
    '⚠️ Sent to ' + outcome.sent.length + ' recipients, failed for ' + outcome.failed.length + '\n\nErrors:\n' +
    outcome.failed.map((f) => f.email + ': ' + f.error).join('\n')
  );
}

/** The sender as the e-mail names it: the user's full name, else the part of the address before "@". */
export const senderOf = (user: { email?: string | null; full_name?: unknown }): { name: string; email: string } => {
  const email = user.email ?? '';
  const name = typeof user.full_name === 'string' && user.full_name.trim() !== '' ? user.full_name.trim() : email.split('@')[0];
  return { name, email };
};
