// "Sync from plot": the plot's icons without linked channels, with their suggested channel names to tick,
// edit and add in one batch.
import { ChevronDown, ChevronRight, Plus, X } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { appClient } from '../../app/wiring/appClient';
import type { RiderChannelRecord, RiderPackRecord } from '../../store/entityMap';
import { channelCandidates, channelsFromCandidates, syncSummary, type ChannelCandidate } from '../channelSuggestions';
import { readCanvas } from '../plot/plotTypes';
import { libraryLabels, useIconManifest, useRefresh, useRiderStagePlot } from '../riderQueries';

interface Row extends ChannelCandidate {
  ticked: boolean;
  open: boolean;
}

export function SyncChannelsDialog({ open, onClose, pack, channels }: { open: boolean; onClose: () => void; pack: RiderPackRecord; channels: RiderChannelRecord[] }) {
  const manifest = useIconManifest();
  const plot = useRiderStagePlot(pack.id);
  const refresh = useRefresh();
  const [rows, setRows] = useState<Row[]>([]);
  const [dragFrom, setDragFrom] = useState<number | null>(null);
  const candidates = useMemo(
    () => (plot.data ? channelCandidates(readCanvas(plot.data.canvas_json).objects, channels, libraryLabels(manifest.data)) : []),
    [plot.data, channels, manifest.data],
  );
  useEffect(() => {
    if (open) setRows(candidates.map((c) => ({ ...c, ticked: true, open: candidates.length === 1 })));
  }, [open, candidates]);

  const ticked = rows.filter((r) => r.ticked);
  const summary = syncSummary(ticked);
  const change = (index: number, next: Partial<Row>) => setRows((all) => all.map((r, i) => (i === index ? { ...r, ...next } : r)));
  const add = async () => {
    const created = channelsFromCandidates(ticked, channels);
    await appClient.entities.RiderChannel.bulkCreate(created.map((c) => ({ ...c, rider_pack_id: pack.id })));
    await refresh('riderChannels');
    console.info('[SyncChannels] Added ' + created.length + ' channel(s) from plot');
    onClose();
  };
  const message = !plot.data
    ? 'No stage plot saved yet for this rider. Add icons to the plot first.'
    : rows.length === 0
      ? 'Every icon on the plot either already has linked channels, or doesn\'t produce audio.'
      : 'Tick what to add. Channel counts are suggested defaults — click the row to edit names or add/remove channels.';

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-h-[85vh] overflow-y-auto">
        <DialogHeader>
          <DialogTitle>Sync channels from stage plot</DialogTitle>
          <DialogDescription>{message}</DialogDescription>
        </DialogHeader>
        {rows.length > 0 && (
          <div className="flex flex-col gap-2">
            <div className="flex justify-end">
              <Button variant="ghost" size="sm" onClick={() => setRows((all) => all.map((r) => ({ ...r, ticked: !all.every((x) => x.ticked) })))}>
                {rows.every((r) => r.ticked) ? 'Untick all' : 'Tick all'}
              </Button>
            </div>
            <ul className="flex flex-col gap-2">
              {rows.map((row, index) => {
                const count = row.names.filter((n) => n.trim()).length;
                return (
                  <li
                    key={row.objectId}
                    className="rounded-md border border-border"
                    draggable
                    onDragStart={() => setDragFrom(index)}
                    onDragOver={(e) => e.preventDefault()}
                    onDrop={() => {
                      if (dragFrom === null) return;
                      setRows((all) => {
                        const next = [...all];
                        const [moved] = next.splice(dragFrom, 1);
                        next.splice(index, 0, moved);
                        return next;
                      });
                      setDragFrom(null);
                    }}
                  >
                    <div className="flex items-center gap-2 p-2">
                      <input type="checkbox" aria-label={'Add ' + row.label} checked={row.ticked} onChange={(e) => change(index, { ticked: e.target.checked })} />
                      <button type="button" className="flex flex-1 items-center gap-1 text-left text-sm" onClick={() => change(index, { open: !row.open })}>
                        {row.open ? <ChevronDown className="h-4 w-4" /> : <ChevronRight className="h-4 w-4" />}
                        <span className="font-medium">{row.label}</span>
                        <span className="text-muted-foreground">
                          {' '}
                          · {count} channel{count === 1 ? '' : 's'}
                        </span>
                      </button>
                    </div>
                    {row.open && (
                      <div className="flex flex-col gap-1 border-t border-border p-2">
                        {row.names.map((name, n) => (
                          <div key={n} className="flex items-center gap-1">
                            <input
                              aria-label="Channel name"
                              placeholder="Channel name"
                              className="flex-1 rounded border border-border bg-surface px-2 py-1 text-sm"
                              value={name}
                              onChange={(e) => change(index, { names: row.names.map((x, k) => (k === n ? e.target.value : x)) })}
                            />
                            <Button variant="ghost" size="icon" aria-label="Remove channel" onClick={() => change(index, { names: row.names.filter((_, k) => k !== n) })}>
                              <X className="h-4 w-4" />
                            </Button>
                          </div>
                        ))}
                        <Button variant="ghost" size="sm" className="self-start" onClick={() => change(index, { names: [...row.names, ''] })}>
                          <Plus className="h-4 w-4" /> Add channel
                        </Button>
                      </div>
                    )}
                  </li>
                );
              })}
            </ul>
          </div>
        )}
        <DialogFooter className="items-center">
          {rows.length > 0 && (
            <span className="mr-auto text-sm text-muted-foreground">
              {summary.icons}, {summary.channels}
            </span>
          )}
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          {rows.length > 0 && (
            <Button disabled={summary.count === 0} onClick={() => void add()}>
              <Plus className="h-4 w-4" /> Add {summary.count}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
