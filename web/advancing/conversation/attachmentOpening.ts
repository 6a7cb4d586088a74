// Opening a message's file: a file stored here opens through a short signed link (300 s), never through
// its stored address; any other address opens as it is.
import { getSignedStorageUrl, SIGNED_URL_SECONDS } from '../../backend/storedFiles/signedUrls';
import { storageLocationOf } from '../../backend/storedFiles/storageAddress';

type Sign = (reference: string, seconds: number) => Promise<string>;

/** The address to open for a message's file. */
export async function attachmentAddress(url: string, sign: Sign = getSignedStorageUrl): Promise<string> {
  return storageLocationOf(url) ? sign(url, SIGNED_URL_SECONDS.viewOnce) : url;
}

/** The toast of a failed opening: the error's message, else "Storage error". */
export const openFailureText = (error: unknown): string => (error instanceof Error && error.message) || 'Storage error';
