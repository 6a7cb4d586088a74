// Signed links of stored files: a private file becomes an address anyone holding it can open for a while.
import { UPLOADS_BUCKET } from '../../store/files/storageUpload';
import { integrationServices } from '../integrations/services';
import { isBarePath, storageLocationOf, type StorageLocation } from './storageAddress';

/** How long each use keeps a signed link open. */
export const SIGNED_URL_SECONDS = {
  viewOnce: 300,
  assistantDocument: 600,
  upload: 3600,
  /** Receipts and settlements linked from exported reports. */
  exportedReport: 1814400,
  /** Booking documents kept with advancing records, file links in the budget report workbook. */
  keptWithRecord: 31536000,
} as const;

export const UNRECOGNISED_FILE_URL_MESSAGE = 'Unrecognised file URL format';

async function signLocation({ bucket, path }: StorageLocation, seconds: number): Promise<string> {
  const { data, error } = await integrationServices().bucket(bucket).createSignedUrl(path, seconds);
  if (error) throw new Error('Storage error: ' + error.message);
  if (!data?.signedUrl) throw new Error('No signed URL returned from storage');
  return data.signedUrl;
}

/** A signed address of a stored-file reference, valid `seconds`; blob addresses and empty text pass unchanged. */
export async function getSignedStorageUrl(reference: string, seconds: number = SIGNED_URL_SECONDS.viewOnce): Promise<string> {
  if (!reference || reference.startsWith('blob:')) return reference;
  if (isBarePath(reference)) return signLocation({ bucket: UPLOADS_BUCKET, path: reference }, seconds);
  const location = storageLocationOf(reference);
  if (!location) throw new Error(UNRECOGNISED_FILE_URL_MESSAGE);
  return signLocation(location, seconds);
}
