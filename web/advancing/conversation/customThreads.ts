// Custom threads: made by the "New thread" dialog (a request that never expires, its thread and a first
// message) and removed with every message in them by the tour's editors.
import { remoteActions } from '../../backend/remoteActions';
import { appClient } from '../../app/wiring/appClient';
import { sendAdvanceMessageAsUser, sendThreadedReply, type EdgeFunctionAnswer } from '../../backend/edgeFunctionInvoker';
import type { AdvanceRequest } from '../advanceRecords';
import { markRequestFailed } from '../page/advanceData';
import { customCategory, threadAddresses } from '../customThread';
import { productSender, replyBody } from './replyMessage';
import type { AdvanceEmailThread } from './threadRecords';

export interface NewThreadInput {
  tourId: string;
  date: { id: string; name?: string | null; date?: string | null };
  name: string;
  toText: string;
  ccText: string;
  html: string;
  user: { email?: string | null; full_name?: string | null };
  connectedEmail: string | null;
}

/** Makes the thread and sends its first message; answers the category and recipient, or throws the failure. */
export async function createCustomThread(input: NewThreadInput): Promise<{ category: string; recipient: string }> {
  const name = input.name.trim();
  const [recipient] = threadAddresses(input.toText);
  const cc = threadAddresses(input.ccText);
  const category = customCategory(name);
  const now = new Date().toISOString();
  const request: AdvanceRequest = {
    id: crypto.randomUUID(),
    tour_id: input.tourId,
    venue_id: input.date.id,
    venue_name: input.date.name ?? null,
    show_date: input.date.date ?? null,
    category,
    recipient_email: recipient,
    cc_emails: cc.length > 0 ? JSON.stringify(cc) : null,
    status: 'sent',
    sent_at: now,
    token: crypto.randomUUID(),
    expires_at: null,
  };
  // The thread exists only with its first message sent: offline nothing is written and the dialog keeps what was typed.
  const offline = remoteActions.needsConnection('Starting a thread');
  if (offline) throw offline;
  const { entities } = appClient;
  await entities.AdvanceRequest.create({ ...request, created_at: now }).catch((error: unknown) => {
    throw new Error('Failed to create request: ' + messageOf(error), { cause: error });
  });
  const thread: AdvanceEmailThread = {
    id: crypto.randomUUID(),
    tour_id: input.tourId,
    venue_id: input.date.id,
    advance_request_id: request.id,
    category,
    title: name,
    subject: name + ' - ' + (input.date.name || 'Show'),
    recipient_email: recipient,
  };
  const threadMade = await entities.AdvanceEmailThread.create({ ...thread, created_at: now }).then(
    () => null,
    (error: unknown) => error,
  );
  if (threadMade) throw new Error('Failed to create thread: ' + messageOf(threadMade) + (await undoThread(request.id, null)));
  const html = input.html.trim() ? input.html : '<p>Hello,</p><p>Starting a new thread for ' + escapeName(name) + '.</p>';
  const body = replyBody({ request, thread, panelCategory: category, html, ccText: cc.join(', '), attachments: [] });
  const answer: EdgeFunctionAnswer = input.connectedEmail
    ? await sendAdvanceMessageAsUser({ ...body })
    : await sendThreadedReply({ ...body, ...productSender(input.user, input.connectedEmail) });
  if (answer.error) throw new Error((answer.error.message || 'Send failed') + (await undoThread(request.id, thread.id)));
  return { category, recipient };
}

/**
 * A thread whose first message did not go is not kept: its thread and request are removed, so that the
 * dialog (which keeps what was typed) offers it again. When even that fails, the request is marked failed
 * like an advance whose e-mail did not go; answers what the failure text should add.
 */
async function undoThread(requestId: string, threadId: string | null): Promise<string> {
  const { entities } = appClient;
  let failure: string;
  try {
    if (threadId) await entities.AdvanceEmailThread.delete(threadId);
    await entities.AdvanceRequest.delete(requestId);
    return '';
  } catch (error) {
    failure = messageOf(error);
  }
  console.error('[advance] removing the unsent thread of request ' + requestId + ' failed:', failure);
  try {
    await markRequestFailed(requestId);
    return ' (the thread was kept and marked failed)';
  } catch (error) {
    console.error('[advance] marking request ' + requestId + ' failed did not work:', error);
    return ' (and the thread could not be removed: ' + failure + ')';
  }
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function escapeName(name: string): string {
  return name.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/** Removes the thread's messages (one by one; a failed one is logged and skipped), the thread and its request. */
export async function deleteCustomThread(thread: AdvanceEmailThread): Promise<void> {
  const { entities } = appClient;
  const messages = await entities.AdvanceEmailMessage.filter({ thread_id: thread.id }, undefined, 500);
  for (const message of messages) {
    await entities.AdvanceEmailMessage.delete(String(message.id)).catch((error: unknown) =>
      console.error('[advance] deleting message ' + String(message.id) + ' failed:', messageOf(error)),
    );
  }
  await entities.AdvanceEmailThread.delete(thread.id);
  if (thread.advance_request_id) await entities.AdvanceRequest.delete(thread.advance_request_id);
}
