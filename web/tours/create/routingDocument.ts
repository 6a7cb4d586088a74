// Reading a tour's routing document: the file goes to the private "uploads" bucket, a link valid for ten
// minutes goes to the backend function `analyze-tour-document`, and the venues it found come back. The
// tour keeps the object's lasting address, not the short-lived link.

import { storedFileName, unguessablePart } from '../../store/files/storedFileName';
import type { AnsweredVenue } from './tourCreation';

export const ROUTING_BUCKET = 'uploads';
export const ROUTING_LINK_SECONDS = 600;

export interface RoutingDocumentServices {
  upload(path: string, file: File): Promise<{ error: { message: string } | null }>;
  createSignedUrl(path: string, seconds: number): Promise<{ signedUrl: string | null; error: { message: string } | null }>;
  /** The object's lasting (authenticated) storage address. */
  lastingUrl(path: string): string;
  accessToken(): Promise<string | null>;
  backendUrl: string;
  backendPublicKey: string;
  fetch: typeof fetch;
  now(): number;
}

export interface ReadDocument {
  /** What the tour stores as `routing_image_url`. */
  lastingUrl: string;
  venues: AnsweredVenue[];
}

export function routingPath(fileName: string, nowMs: number, random = unguessablePart()): string {
  return storedFileName('tour-routing/', fileName, nowMs, random);
}

/**
 * Uploads and reads the document; throws with the reader's own wording at the first failed step. Once the
 * file is stored and signed, `onStored` gets its lasting address: the tour keeps it even when reading fails.
 */
export async function readRoutingDocument(file: File, services: RoutingDocumentServices, onStored: (lastingUrl: string) => void = () => {}): Promise<ReadDocument> {
  const path = routingPath(file.name, services.now());
  const uploaded = await services.upload(path, file);
  if (uploaded.error) throw new Error('Failed to upload file: ' + uploaded.error.message);
  const signed = await services.createSignedUrl(path, ROUTING_LINK_SECONDS);
  if (signed.error || !signed.signedUrl) throw new Error('Failed to get file URL: ' + (signed.error?.message ?? 'no link'));
  onStored(services.lastingUrl(path));
  const token = await services.accessToken();
  if (!token) throw new Error('Not authenticated - please log in again');
  const response = await services.fetch(services.backendUrl.replace(/\/+$/, '') + '/functions/v1/analyze-tour-document', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + token, apikey: services.backendPublicKey },
    body: JSON.stringify({ file_url: signed.signedUrl }),
  });
  if (!response.ok) throw new Error('Edge function error: ' + response.status + ' - ' + (await response.text()));
  const answer = (await response.json()) as { error?: unknown; venues?: unknown };
  if (typeof answer?.error === 'string' && answer.error) throw new Error(answer.error);
  const venues = Array.isArray(answer?.venues) ? (answer.venues.filter((v) => v && typeof v === 'object') as AnsweredVenue[]) : [];
  return { lastingUrl: services.lastingUrl(path), venues };
}
