// The forms in which records reference stored files, and how to read bucket and path out of them.
import { integrationServices } from '../integrations/services';

export interface StorageLocation {
  bucket: string;
  path: string;
}

const OBJECT_ADDRESS = /\/storage\/v1\/object\/(?:public|authenticated|sign)\/([^/?#]+)\/([^?#]+)/;

function decodeSegment(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** Bucket and path of a public, authenticated or signed object address; null for anything else. */
export function parseStorageUrl(address: string): StorageLocation | null {
  const match = OBJECT_ADDRESS.exec(address);
  if (!match) return null;
  return { bucket: decodeSegment(match[1]), path: decodeSegment(match[2]) };
}

/** The short form …"/storage/v1/" + bucket + "/" + path, only on the backend's own host. */
export function parseShortStorageUrl(address: string, backendUrl = integrationServices().backendUrl()): StorageLocation | null {
  let url: URL;
  let backend: URL;
  try {
    url = new URL(address);
    backend = new URL(backendUrl);
  } catch {
    return null;
  }
  if (url.host !== backend.host) return null;
  const match = /^\/storage\/v1\/([^/]+)\/(.+)$/.exec(url.pathname);
  if (!match || match[1] === 'object') return null;
  return { bucket: decodeSegment(match[1]), path: decodeSegment(match[2]) };
}

/** A path inside the "uploads" bucket, as some records keep it: no scheme and no leading "/". */
export function isBarePath(reference: string): boolean {
  return !reference.includes('://') && !reference.startsWith('/') && !reference.startsWith('blob:') && !reference.startsWith('data:');
}

/** Any stored-file reference, resolved to bucket and path; null when it names no stored file. */
export function storageLocationOf(reference: string): StorageLocation | null {
  return parseStorageUrl(reference) ?? parseShortStorageUrl(reference);
}
