// Opening a rider file: stored files are private, so the reference is signed first and the signed link
// opened (the desktop shell hands new-window links to the system browser).
import { getSignedStorageUrl } from '../documents/storedFiles';
import { toast } from '../app/ui/toaster';

export async function openStoredFile(reference: string): Promise<void> {
  try {
    const address = /^https?:\/\//.test(reference) && !reference.includes('/storage/v1/') ? reference : await getSignedStorageUrl(reference);
    window.open(address, '_blank', 'noopener');
  } catch (error) {
    toast.error('Could not open the file: ' + (error instanceof Error ? error.message : String(error)));
  }
}
