// The public form's calls: everything goes through the token-keyed procedures and functions of the
// backend, with the public key and no signed-in user.
import supabase from '../../backend/client';
import type { AdvanceAttachment } from '../attachmentLinks';

export interface OpenedForm {
  state: 'invalid_link' | 'link_expired' | 'answered' | 'open';
  request?: { id: string; venue_name: string | null; show_date: string | null; category: string | null; status: string };
  template?: { id: string; title: string | null; description: string | null; questions_json: string | null } | null;
}

export async function openAdvanceForm(token: string, templateId: string | null): Promise<OpenedForm> {
  const { data, error } = await supabase.rpc('open_advance_form', { p_token: token, p_template_id: templateId });
  if (error) throw new Error(error.message);
  return data as OpenedForm;
}

export async function submitAdvanceForm(token: string, answers: Record<string, unknown>): Promise<void> {
  const { error } = await supabase.rpc('submit_advance_form', { p_token: token, p_response_data: JSON.stringify(answers) });
  if (error) throw new Error(error.message);
}

/** The message of a failed function call: the function's own error text when it answered one. */
async function functionError(error: unknown): Promise<string> {
  const context = (error as { context?: Response } | null)?.context;
  if (context && typeof context.json === 'function') {
    try {
      const body = (await context.clone().json()) as { error?: string };
      if (body.error) return body.error;
    } catch {
      // not JSON: the error's own message below
    }
  }
  return error instanceof Error ? error.message : String(error);
}

export async function uploadAdvanceAttachment(token: string, file: File): Promise<AdvanceAttachment> {
  const form = new FormData();
  form.append('file', file);
  form.append('token', token);
  const { data, error } = await supabase.functions.invoke('upload-advance-attachment', { body: form });
  if (error) throw new Error((await functionError(error)) || 'Upload failed');
  const answer = data as (Partial<AdvanceAttachment> & { error?: string }) | null;
  if (answer?.error) throw new Error(answer.error);
  if (!answer?.url) throw new Error('Upload returned no URL');
  return answer as AdvanceAttachment;
}

export async function submitAdvanceMessage(
  token: string,
  message: string,
  senderEmail: string | null,
  attachments: AdvanceAttachment[],
): Promise<void> {
  const { data, error } = await supabase.functions.invoke('submit-advance-message', {
    body: { token, message, sender_email: senderEmail, attachments, skip_push: true },
  });
  if (error) throw new Error(await functionError(error));
  const answer = data as { error?: string } | null;
  if (answer?.error) throw new Error(answer.error);
}

export async function notifyAdvanceResponse(token: string): Promise<void> {
  const { error } = await supabase.functions.invoke('notify-advance-response', { body: { token } });
  if (error) console.warn('[advance-form] the tour team was not notified:', await functionError(error));
}
