// "Export PDF": gathers the pack's records, the logo and the plot image once per opening of the preview.
import { useState, type ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import { appClient } from '../../app/wiring/appClient';
import type { ArtistRecord, RiderCustomSectionRecord, RiderPackRecord } from '../../store/entityMap';
import type { Row } from '../../store/remote';
import { bySortOrder } from '../riderStore';
import type { RiderPdfInput } from './buildRiderPdf';
import { imageSize, loadImageAsBase64, rasteriseStagePlot } from './rasterise';
import { RiderPdfPreview } from './RiderPdfPreview';

const rowsOf = (entity: 'RiderChannel' | 'RiderBackline' | 'RiderHospitality' | 'RiderAttachment' | 'RiderPartyMember' | 'RiderStagePlot', packId: string) =>
  appClient.entities[entity].filter({ rider_pack_id: packId }) as Promise<Row[]>;

export async function gatherRiderPdfInputs(pack: RiderPackRecord, artist: ArtistRecord | null, artistName: string, customSections: RiderCustomSectionRecord[]) {
  const [plots, channels, backline, hospitality, attachments, party] = await Promise.all([
    rowsOf('RiderStagePlot', pack.id),
    rowsOf('RiderChannel', pack.id),
    rowsOf('RiderBackline', pack.id),
    rowsOf('RiderHospitality', pack.id),
    rowsOf('RiderAttachment', pack.id),
    rowsOf('RiderPartyMember', pack.id),
  ]);
  let logoData: string | null = null;
  let logoDims: { w: number; h: number } | null = null;
  if (typeof artist?.logo_url === 'string' && artist.logo_url) {
    try {
      logoData = await loadImageAsBase64(artist.logo_url);
      logoDims = await imageSize(logoData);
    } catch {
      console.warn('Logo load failed, continuing without it');
      logoData = null;
    }
  }
  const stagePlot = plots[0] ?? null;
  const stagePlotImage = await rasteriseStagePlot(stagePlot).catch(() => null);
  return {
    rider: pack as unknown as Row,
    artist: artist as unknown as Row | null,
    artistName,
    stagePlot,
    channels,
    backline,
    hospitality: hospitality[0] ?? null,
    attachments,
    customSections: customSections as unknown as Row[],
    partyMembers: bySortOrder(party),
    logoData,
    logoDims,
    stagePlotImage,
  } satisfies Omit<RiderPdfInput, 'options'> & { stagePlotImage: string | null };
}

export function RiderPdfButton({ pack, artist, artistName, customSections, lightMode, children }: {
  pack: RiderPackRecord;
  artist: ArtistRecord | null;
  artistName: string;
  customSections: RiderCustomSectionRecord[];
  lightMode: boolean;
  children: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button size="sm" onClick={() => setOpen(true)}>
        {children}
      </Button>
      <RiderPdfPreview
        open={open}
        onClose={() => setOpen(false)}
        artistName={artistName}
        customSections={customSections}
        gatherBuilderInputs={() => gatherRiderPdfInputs(pack, artist, artistName, customSections)}
        lightMode={lightMode}
      />
    </>
  );
}
