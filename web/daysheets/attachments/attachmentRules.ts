// Attachments of a day: who sees a file, which files still wait for their upload, and the one alert that
// sums up the files that failed.

export interface AttachmentLike {
  id: string;
  file_name?: string | null;
  file_type?: string | null;
  file_url?: string | null;
  visible_to?: unknown;
  _pendingUpload?: unknown;
  _pendingSync?: unknown;
}

const isLocalAddress = (address: string | null | undefined) => !!address && (address.startsWith('blob:') || address.startsWith('data:'));

/** A file created offline waits until the upload queue has written its stored address. */
export const isPendingAttachment = (attachment: AttachmentLike) =>
  (attachment._pendingUpload === true && (isLocalAddress(attachment.file_url) || !attachment.file_url)) || attachment._pendingSync === true;

export type FileKind = 'image' | 'pdf' | 'other';

export function fileKind(attachment: AttachmentLike): FileKind {
  if ((attachment.file_type ?? '').startsWith('image/')) return 'image';
  if (attachment.file_type === 'application/pdf' || /\.pdf$/i.test(attachment.file_name ?? '')) return 'pdf';
  return 'other';
}

/** "n of m file(s) failed to upload|queue. Check the console." */
export function failureAlert(failed: number, total: number, offline: boolean): string {
  return failed + ' of ' + total + ' file' + (total > 1 ? 's' : '') + ' failed to ' + (offline ? 'queue' : 'upload') + '. Check the console.';
}

/** The e-mail addresses of the chosen users (the list a file is restricted to). */
export function emailsOf(userIds: readonly string[], users: readonly { id: string; email?: string | null }[]): string[] {
  return userIds.map((id) => users.find((user) => user.id === id)?.email ?? '').filter((email) => email !== '');
}
