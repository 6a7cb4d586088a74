// The rider PDF that goes with an advance e-mail: built from the pack like the riders' own export, stored,
// and answered as the stored file's address.
import { Core } from '../../backend/integrations/core';
import { buildRiderPdf } from '../../riders/pdf/buildRiderPdf';
import { gatherRiderPdfInputs } from '../../riders/pdf/RiderPdfButton';
import { appClient } from '../../app/wiring/appClient';
import type { ArtistRecord, RiderCustomSectionRecord, RiderPackRecord } from '../../store/entityMap';

/** "Night Owls!" → "Night_Owls__Rider_1700000000000.pdf". */
export function riderPdfName(artist: { name?: string | null } | null, artistName: string | null, pack: { artist_name?: string | null }, now: number): string {
  const base = artist?.name || artistName || pack.artist_name || 'Rider';
  return base.replace(/[^A-Za-z0-9]/g, '_') + '_Rider_' + now + '.pdf';
}

export async function riderPdfForEmail(pack: RiderPackRecord, artist: ArtistRecord | null, artistName: string | null): Promise<string> {
  if (!pack.id) throw new Error('fetchRiderBundle: rider.id required');
  const sections = ((await appClient.entities.RiderCustomSection.filter({ rider_pack_id: pack.id })) as unknown as RiderCustomSectionRecord[]).sort(
    (a, b) => Number(a.sort_order ?? 0) - Number(b.sort_order ?? 0),
  );
  const name = artistName || (artist?.name as string | undefined) || (pack.artist_name as string | undefined) || '';
  const inputs = await gatherRiderPdfInputs(pack, artist, name, sections);
  const { stagePlotImage, ...rest } = inputs;
  const pdf = await buildRiderPdf({ ...rest, options: { stagePlotImage } });
  const file = new File([pdf.output('blob')], riderPdfName(artist as { name?: string | null } | null, artistName, pack as { artist_name?: string | null }, Date.now()), {
    type: 'application/pdf',
  });
  const stored = await Core.UploadFile({ file });
  return stored.file_url;
}
