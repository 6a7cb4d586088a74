// Sharing a day sheet's PDF with the directory, and the directory's shared documents as a day sheet lists them.
import { specObjectPath } from '../documents/storedFiles/specFiles';
import { webHref } from './venueValues';
import type { CanonicalVenue, SharedSpecDocument } from './venueRecord';

export interface SpecAttachment {
  file_url?: string | null;
  file_name?: string | null;
  file_type?: string | null;
  name?: string | null;
}

export interface ShareDeps {
  signedUrl: (reference: string) => Promise<string>;
  fetch: (url: string) => Promise<Response>;
  upload: (path: string, file: Blob, contentType: string) => Promise<string>;
  append: (venueId: string, url: string, filename: string) => Promise<void>;
  readVenue: (id: string) => Promise<CanonicalVenue | null>;
  putIntoMatches: (venue: CanonicalVenue) => void;
  refreshMatches: () => Promise<void>;
  now?: () => number;
}

const fileNameOf = (attachment: SpecAttachment) => attachment.file_name || attachment.name || '';

/** Whether an attachment is a PDF (type "application/pdf" or a name ending in ".pdf", any case). */
export function isPdfAttachment(attachment: SpecAttachment): boolean {
  return attachment.file_type === 'application/pdf' || /\.pdf$/i.test(fileNameOf(attachment));
}

/** The confirmation's question. */
export function shareQuestion(attachment: SpecAttachment, venue: Pick<CanonicalVenue, 'name'> | null): string {
  return `Contribute this PDF (${fileNameOf(attachment)}) to the Tourvane venue database for ${venue?.name || 'this venue'}? Other users on this venue will see it as a shared tech spec.`;
}

/** Contributes the attachment; answers "Shared as venue tech spec" or "Could not share: " + message. */
export async function shareVenueSpec(attachment: SpecAttachment, venue: CanonicalVenue, deps: ShareDeps): Promise<string> {
  try {
    const download = await deps.fetch(await deps.signedUrl(attachment.file_url ?? ''));
    if (!download.ok) throw new Error('Download failed: ' + download.status);
    const bytes = await download.blob();
    const name = fileNameOf(attachment) || 'venue-spec.pdf';
    const path = specObjectPath(venue.id, name, (deps.now ?? Date.now)());
    const url = await deps.upload(path, bytes, attachment.file_type || 'application/pdf');
    try {
      await deps.append(venue.id, url, fileNameOf(attachment) || 'Venue spec.pdf');
    } catch (error) {
      throw new Error('Share failed: ' + (error instanceof Error ? error.message : String(error)), { cause: error });
    }
    try {
      const fresh = await deps.readVenue(venue.id);
      if (fresh) deps.putIntoMatches(fresh);
    } catch (error) {
      console.warn('[share-spec] Post-share refresh failed:', error);
    }
    await deps.refreshMatches();
    return 'Shared as venue tech spec';
  } catch (error) {
    console.error('[share-spec] Failed:', error);
    return 'Could not share: ' + (error instanceof Error ? error.message : String(error));
  }
}

export interface SharedDocumentEntry {
  label: string;
  url: string;
  /** The external tech spec opens directly; shared files through a signed link. */
  signed: boolean;
}

/** The shared documents of a matched record: the external tech spec, then each shared file with an address. */
export function sharedDocuments(venue: Pick<CanonicalVenue, 'tech_specs_url' | 'spec_pdf_urls'>): SharedDocumentEntry[] {
  const entries: SharedDocumentEntry[] = [];
  const external = webHref(venue.tech_specs_url);
  if (external) entries.push({ label: 'Venue tech spec (PDF)', url: external, signed: false });
  (venue.spec_pdf_urls ?? []).forEach((doc: SharedSpecDocument, index) => {
    if (doc?.url) entries.push({ label: doc.filename || `Venue spec ${index + 1}`, url: doc.url, signed: true });
  });
  return entries;
}
