// The rider's overview: contacts and notes saved field by field, and the tours the rider is linked to.
import { FileText, X } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Label } from '../../foundation/ui/label';
import { appClient } from '../../app/wiring/appClient';
import type { RiderPackRecord } from '../../store/entityMap';
import { AutosaveHint, BlurField, errorText } from '../riderParts';
import { useLinkedRiders, useRefresh, useToursForRider } from '../riderQueries';
import { entityRiderStore, strippedRow, type RiderChildKind } from '../riderStore';
import { toast } from '../../foundation/ui/toaster';

const CONTACTS = [
  ['foh_contact', 'FOH Engineer'],
  ['monitor_contact', 'Monitor Engineer'],
  ['tm_contact', 'Tour Manager'],
] as const;

/** Copies the pack's plot, channels, backline, hospitality and attachments to a new pack of the tour. */
async function linkPackToTour(pack: RiderPackRecord, tour: { id: string; name?: string | null }, artistName: string): Promise<void> {
  const created = await appClient.entities.RiderPack.create({
    artist_id: pack.artist_id ?? null,
    artist_name: pack.artist_name ?? artistName,
    tour_id: tour.id,
    title: artistName + ' - ' + (tour.name || 'Tour') + ' Rider',
    type: pack.type || 'combined',
    is_artist_default: false,
    is_tour_default: true,
    version: pack.version || '1.0',
    notes: pack.notes ?? '',
    tm_contact: pack.tm_contact ?? '',
    foh_contact: pack.foh_contact ?? '',
    monitor_contact: pack.monitor_contact ?? '',
    pdf_url: pack.pdf_url ?? '',
  });
  const kinds: RiderChildKind[] = ['stagePlot', 'channels', 'backline', 'hospitality', 'attachments'];
  for (const kind of kinds) {
    const rows = await entityRiderStore.children(kind, pack.id);
    await entityRiderStore.createMany(kind, rows.map((row) => ({ ...strippedRow(row), rider_pack_id: created.id })));
  }
}

export function OverviewTab({ pack, artistName, canEdit, userEmail }: { pack: RiderPackRecord; artistName: string; canEdit: boolean; userEmail: string }) {
  const refresh = useRefresh();
  const confirm = useConfirm();
  const [saving, setSaving] = useState(false);
  const [chosenTour, setChosenTour] = useState('');
  const tours = useToursForRider(artistName);
  const linked = useLinkedRiders(artistName);

  const saveField = async (field: string, value: string) => {
    setSaving(true);
    try {
      await appClient.entities.RiderPack.update(pack.id, { [field]: value, updated_by: userEmail });
      await refresh('riderPacks');
    } finally {
      setSaving(false);
    }
  };
  const linkedPacks = linked.data ?? [];
  const linkedTourIds = new Set(linkedPacks.map((p) => p.tour_id));
  const allTours = tours.data ?? [];
  const available = allTours.filter((t) => !linkedTourIds.has(t.id));

  const link = async () => {
    const tour = allTours.find((t) => t.id === chosenTour);
    if (!tour) return;
    try {
      await linkPackToTour(pack, tour, artistName);
      setChosenTour('');
      await refresh('linkedRiders', 'riderPacks');
    } catch (error) {
      toast.error('Failed to link rider: ' + errorText(error));
    }
  };
  const unlink = async (tourPack: RiderPackRecord, tourName: string) => {
    if (!(await confirm.confirm({ title: 'Unlink rider from "' + tourName + '"?', destructive: true, confirmText: 'Unlink' }))) return;
    await appClient.entities.RiderPack.delete(tourPack.id);
    await refresh('linkedRiders', 'riderPacks');
  };

  return (
    <div className="flex flex-col gap-6">
      <Card>
        <CardHeader>
          <CardTitle>Rider Overview</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          <div className="grid gap-4 md:grid-cols-3">
            {CONTACTS.map(([field, label]) => (
              <div key={field} className="flex flex-col gap-1">
                <Label htmlFor={field}>{label}</Label>
                <BlurField id={field} value={pack[field] as string | null} disabled={!canEdit} placeholder="Name / Contact" onSave={(v) => saveField(field, v)} />
              </div>
            ))}
          </div>
          <div className="flex flex-col gap-1">
            <Label htmlFor="rider-notes">Notes</Label>
            <BlurField id="rider-notes" multiline value={pack.notes} disabled={!canEdit} placeholder="General rider notes and requirements..." onSave={(v) => saveField('notes', v)} />
          </div>
          {canEdit && <AutosaveHint saving={saving} />}
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>Link to Tours</CardTitle>
          <p className="text-sm text-muted-foreground">
            Link this rider to specific tours to make it available in the Advance module when sending forms to venues. A PDF version will be automatically generated from your rider data.
          </p>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          {allTours.length === 0 ? (
            <p className="text-sm text-muted-foreground">No tours found for this artist. Create a tour first to link riders.</p>
          ) : (
            <>
              {linkedPacks.length > 0 && (
                <div className="flex flex-col gap-2">
                  <h3 className="text-sm font-semibold">Linked Tours</h3>
                  <ul className="flex flex-col gap-2">
                    {linkedPacks.map((tourPack) => {
                      const tourName = allTours.find((t) => t.id === tourPack.tour_id)?.name ?? 'Tour';
                      return (
                        <li key={tourPack.id} className="flex items-center gap-2 rounded-md border border-border px-3 py-2 text-sm">
                          <span className="flex-1">{tourName}</span>
                          {tourPack.pdf_url && <FileText className="h-4 w-4 text-muted-foreground" aria-label="Has a rider document" />}
                          {canEdit && (
                            <Button variant="ghost" size="icon" aria-label={'Unlink ' + tourName} onClick={() => void unlink(tourPack, String(tourName))}>
                              <X className="h-4 w-4" />
                            </Button>
                          )}
                        </li>
                      );
                    })}
                  </ul>
                </div>
              )}
              {canEdit && (
                <div className="flex flex-wrap items-end gap-2">
                  <div className="flex flex-col gap-1">
                    <Label htmlFor="link-tour">Add to Tour</Label>
                    <select
                      id="link-tour"
                      className="h-10 min-w-56 rounded-md border border-border bg-surface px-3 text-sm text-foreground"
                      value={chosenTour}
                      onChange={(e) => setChosenTour(e.target.value)}
                    >
                      <option value="">Select a tour...</option>
                      {available.map((t) => (
                        <option key={t.id} value={t.id}>
                          {t.name}
                        </option>
                      ))}
                    </select>
                  </div>
                  <Button disabled={!chosenTour} onClick={() => void link()}>
                    Link to Tour
                  </Button>
                </div>
              )}
            </>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
