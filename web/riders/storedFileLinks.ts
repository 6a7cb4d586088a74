// Opening a rider file: stored files are private, so the reference is signed first and the signed link
// opened as every stored file is (on the desktop by the system's application, in a browser in a new tab).
import { getSignedStorageUrl, openFile } from '../documents/storedFiles';
import { toast } from '../foundation/ui/toaster';

export async function openStoredFile(reference: string): Promise<void> {
  try {
    const address = /^https?:\/\//.test(reference) && !reference.includes('/storage/v1/') ? reference : await getSignedStorageUrl(reference);
    await openFile(address, decodeURIComponent(address.split(/[?#]/)[0].split('/').pop() ?? '') || null);
  } catch (error) {
    toast.error('Could not open the file: ' + (error instanceof Error ? error.message : String(error)));
  }
}
