// The public form's calls: everything goes through the token-keyed procedures and functions of the
// backend, with the public key and no signed-in user.
import { orThrow, remoteActions } from '../../backend/remoteActions';
import type { AdvanceAttachment } from '../attachmentLinks';

export interface OpenedForm {
  state: 'invalid_link' | 'link_expired' | 'answered' | 'open';
  request?: { id: string; venue_name: string | null; show_date: string | null; category: string | null; status: string };
  template?: { id: string; title: string | null; description: string | null; questions_json: string | null } | null;
}

export async function openAdvanceForm(token: string, templateId: string | null): Promise<OpenedForm> {
  return orThrow(await remoteActions.call<OpenedForm>('open_advance_form', { p_token: token, p_template_id: templateId }, 'Opening the form')) as OpenedForm;
}

export async function submitAdvanceForm(token: string, answers: Record<string, unknown>): Promise<void> {
  orThrow(await remoteActions.call('submit_advance_form', { p_token: token, p_response_data: JSON.stringify(answers) }, 'Submitting the form'));
}

export async function uploadAdvanceAttachment(token: string, file: File): Promise<AdvanceAttachment> {
  const form = new FormData();
  form.append('file', file);
  form.append('token', token);
  const { data, error } = await remoteActions.invoke('upload-advance-attachment', form, 'File upload');
  if (error) throw new Error(error.message || 'Upload failed');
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
  const { data, error } = await remoteActions.invoke(
    'submit-advance-message',
    { token, message, sender_email: senderEmail, attachments, skip_push: true },
    'Sending the message',
  );
  if (error) throw new Error(error.message);
  const answer = data as { error?: string } | null;
  if (answer?.error) throw new Error(answer.error);
}

export async function notifyAdvanceResponse(token: string): Promise<void> {
  const { error } = await remoteActions.invoke('notify-advance-response', { token }, 'Notifying the tour team');
  if (error) console.warn('[advance-form] the tour team was not notified:', error.message);
}
