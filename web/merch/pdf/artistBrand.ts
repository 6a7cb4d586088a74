// The artist's name and logo for the merch PDFs. The logo is a stored file read with the user's session; when it
// is missing or cannot be read the documents print the name instead, and the export goes on.
import { imageSize, loadImageAsBase64 } from '../../riders/pdf/rasterise';
import { entities } from '../merchData';
import type { PdfLogo } from './pdfLayout';

export interface ArtistBrand {
  name: string;
  logo: PdfLogo | null;
}

/** A stored picture as a printable PNG with its size, or null when it cannot be read. */
export async function loadPdfImage(reference: string | null | undefined): Promise<PdfLogo | null> {
  if (!reference) return null;
  try {
    const data = await loadImageAsBase64(reference);
    const { w, h } = await imageSize(data);
    return { data, w, h };
  } catch (error) {
    console.warn('[merchPdf] stored image could not be read, printing without it:', error instanceof Error ? error.message : String(error));
    return null;
  }
}

/** The tour's artist: its name (else the tour's artist name) and its logo when one can be read. */
export async function readArtistBrand(tour: { artist_id?: string | null; artist_name?: string | null }): Promise<ArtistBrand> {
  const artist = tour.artist_id ? ((await entities.Artist.get(tour.artist_id).catch(() => null)) as { name?: string | null; logo_url?: string | null } | null) : null;
  return { name: artist?.name || tour.artist_name || '', logo: await loadPdfImage(artist?.logo_url) };
}
