// Storing one file in the backend's private "uploads" bucket: the path every upload uses, the stored file's
// authenticated address and a signed link for showing it at once.
import { settings } from '../../foundation/settings';
import { storeBackend } from '../backendPorts';
import { storedFileName, unguessablePart } from './storedFileName';

export const UPLOADS_BUCKET = 'uploads';
export const UPLOAD_SIGNED_URL_SECONDS = 3600;
export const UPLOAD_OFFLINE_MESSAGE = 'File upload requires internet connection';
export const NOT_AUTHENTICATED_MESSAGE = 'Not authenticated. Please log out and log back in.';

export interface UploadAnswer {
  file_url: string;
  url: string;
  signed_url: string;
}

const MAX_NAME_LENGTH = 200;

/** The file's name as storage keeps it: printable ASCII only, no path or shell-special characters. */
export function cleanUploadName(name: string | null | undefined): string {
  return (name || 'file')
    .normalize('NFKD')
    .replace(/[^\x20-\x7e]/g, '_')
    .replace(/[<>:"/\\|?*]/g, '-')
    .replace(/\s+/g, '_')
    .slice(0, MAX_NAME_LENGTH);
}

export function uploadPath(name: string | null | undefined, nowMs = Date.now(), random = unguessablePart()): string {
  return storedFileName('receipts/', cleanUploadName(name), nowMs, random);
}

/** The authenticated address of an object; each segment is percent-encoded so that "#" or "%" in a name stay part of it. */
export function authenticatedObjectUrl(bucket: string, path: string): string {
  const encoded = path.split('/').map(encodeURIComponent).join('/');
  return settings.backendUrl.replace(/\/+$/, '') + '/storage/v1/object/authenticated/' + bucket + '/' + encoded;
}

/** Stores `file` under the upload path and answers its addresses; offline or signed out it refuses at once. */
export async function uploadFileToStorage({ file }: { file: File }): Promise<UploadAnswer> {
  const backend = storeBackend();
  if (!backend.isOnline() || !backend.canReachNetwork()) throw new Error(UPLOAD_OFFLINE_MESSAGE);
  if (!(await backend.ensureValidSession())) throw new Error(NOT_AUTHENTICATED_MESSAGE);

  const path = uploadPath(file.name);
  const contentType = file.type || 'application/octet-stream';
  // The raw bytes rather than the file object: the storage client then sends them as the body with the
  // content type, which every platform's fetch handles alike.
  const { error } = await backend.bucket(UPLOADS_BUCKET).upload(path, await file.arrayBuffer(), { contentType, upsert: false });
  if (error) throw new Error('Upload failed: ' + error.message);

  const fileUrl = authenticatedObjectUrl(UPLOADS_BUCKET, path);
  let signedUrl = fileUrl;
  try {
    const signed = await backend.bucket(UPLOADS_BUCKET).createSignedUrl(path, UPLOAD_SIGNED_URL_SECONDS);
    if (signed.data?.signedUrl) signedUrl = signed.data.signedUrl;
  } catch {
    // The stored file stays usable through its authenticated address.
  }
  return { file_url: fileUrl, url: fileUrl, signed_url: signedUrl };
}
