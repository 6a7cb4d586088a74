// The input channel list: cells edited by clicking, rows renumbered by dragging, several added at once,
// and channels generated from the stage plot.
import { GripVertical, Plus, Trash2, Wand2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent } from '../../foundation/ui/card';
import { Label } from '../../foundation/ui/label';
import { appClient } from '../../app/wiring/appClient';
import type { RiderChannelRecord, RiderPackRecord } from '../../store/entityMap';
import { bulkChannelNumbers, nextChannelNumber, renumberAfterDrop } from '../channelSuggestions';
import { AskDialog, BlurField, TabHeading, errorText } from '../riderParts';
import { useRefresh, useRiderChannels } from '../riderQueries';
import { SyncChannelsDialog } from './SyncChannelsDialog';

export const STANDS = [
  { value: 'short', label: 'Short' },
  { value: 'boom', label: 'Boom' },
  { value: 'floor', label: 'Floor' },
  { value: 'clip_on', label: 'Clip On' },
  { value: 'none', label: 'None' },
];

/** The cell editors of one table, in reading order: the buttons and the one open input. */
const CELL_EDITOR = '[data-cell-editor]';

/** Opens the cell `step` places after `from` (or before, for a negative step) in the same table. */
function openNeighbour(from: HTMLElement, step: 1 | -1) {
  const editors = Array.from(from.closest('table')?.querySelectorAll<HTMLElement>(CELL_EDITOR) ?? []);
  const next = editors[editors.indexOf(from) + step];
  if (next instanceof HTMLButtonElement) next.click();
}

/**
 * A text cell opened by clicking. What was typed is kept on every way of leaving it: Enter, a click
 * elsewhere, Tab and Shift+Tab (which open the next or previous cell); only Escape drops it. Until the
 * saved value comes back, the cell shows what was typed; a failed save opens the cell again with it.
 */
function EditableCell({ value, canEdit, label, onSave }: { value: string | null | undefined; canEdit: boolean; label: string; onSave: (v: string) => Promise<unknown> }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(value ?? '');
  const [pending, setPending] = useState<string | null>(null);
  const left = useRef(false);
  useEffect(() => {
    if (pending !== null && pending === (value ?? '')) setPending(null);
  }, [pending, value]);
  if (!canEdit) return <span>{value || '-'}</span>;
  const shown = pending ?? value;
  if (!editing) {
    return (
      <button
        type="button"
        data-cell-editor
        className="w-full min-h-6 text-left"
        title="Click to edit"
        aria-label={'Edit ' + label}
        onClick={() => {
          left.current = false;
          setText(shown ?? '');
          setEditing(true);
        }}
      >
        {shown || <span className="text-muted-foreground">-</span>}
      </button>
    );
  }
  const finish = async (save: boolean) => {
    // Enter, Tab and the blur that follows them leave the cell once.
    if (left.current) return;
    left.current = true;
    setEditing(false);
    if (!save || text === (shown ?? '')) return;
    setPending(text);
    try {
      await onSave(text);
    } catch (error) {
      console.error('[ChannelList] saving ' + label + ' failed:', errorText(error));
      setPending(null);
      left.current = false;
      setEditing(true);
    }
  };
  return (
    <input
      autoFocus
      data-cell-editor
      aria-label={label}
      className="w-full rounded border border-border bg-surface px-2 py-1 text-sm"
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => void finish(true)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') void finish(true);
        if (e.key === 'Escape') void finish(false);
        if (e.key === 'Tab') {
          e.preventDefault();
          const from = e.currentTarget;
          openNeighbour(from, e.shiftKey ? -1 : 1);
          void finish(true);
        }
      }}
    />
  );
}

function StandCell({ channel, canEdit, onSave }: { channel: RiderChannelRecord; canEdit: boolean; onSave: (v: string) => Promise<unknown> }) {
  const stand = channel.stand ?? '';
  const known = STANDS.some((s) => s.value === stand);
  if (!canEdit) return <span>{STANDS.find((s) => s.value === stand)?.label ?? (stand || '-')}</span>;
  return (
    <select
      aria-label="Stand"
      className="h-8 rounded border border-border bg-surface px-1 text-sm text-foreground"
      value={known || !stand ? stand : '__custom'}
      onChange={(e) => {
        if (e.target.value === '__other') {
          const typed = window.prompt('Enter custom stand type');
          if (typed?.trim()) void onSave(typed.trim());
          return;
        }
        void onSave(e.target.value);
      }}
    >
      <option value="">Select</option>
      {STANDS.map((s) => (
        <option key={s.value} value={s.value}>
          {s.label}
        </option>
      ))}
      {!known && stand && <option value="__custom">{stand}</option>}
      <option value="__other">Other...</option>
    </select>
  );
}

export function ChannelListTab({ pack, canEdit }: { pack: RiderPackRecord; canEdit: boolean }) {
  const channels = useRiderChannels(pack.id);
  const refresh = useRefresh();
  const [bulkOpen, setBulkOpen] = useState(false);
  const [syncOpen, setSyncOpen] = useState(false);
  const [dragFrom, setDragFrom] = useState<number | null>(null);
  const rows = [...(channels.data ?? [])].sort((a, b) => (Number(a.channel_number) || 0) - (Number(b.channel_number) || 0));
  const reload = () => refresh('riderChannels');
  const update = async (id: string, changes: Partial<RiderChannelRecord>) => {
    await appClient.entities.RiderChannel.update(id, changes);
    await reload();
  };
  const addOne = async () => {
    await appClient.entities.RiderChannel.create({ rider_pack_id: pack.id, channel_number: nextChannelNumber(rows), source_name: '', mic_di: '', phantom: false });
    await reload();
  };
  const drop = async (to: number) => {
    if (dragFrom === null || dragFrom === to) return;
    const changes = renumberAfterDrop(rows, dragFrom, to);
    setDragFrom(null);
    await Promise.all(changes.map((c) => appClient.entities.RiderChannel.update(c.id, { channel_number: c.channel_number })));
    await reload();
  };

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <TabHeading
          title="Channel List"
          actions={
            canEdit && (
              <>
                <Button variant="secondary" size="sm" onClick={() => setSyncOpen(true)}>
                  <Wand2 className="h-4 w-4" /> Sync from plot
                </Button>
                <Button variant="secondary" size="sm" onClick={() => setBulkOpen(true)}>
                  Add Multiple
                </Button>
                <Button size="sm" onClick={() => void addOne()}>
                  <Plus className="h-4 w-4" /> Add One
                </Button>
              </>
            )
          }
        />
        <div className="flex flex-col gap-1">
          <Label htmlFor="channel-notes">Notes</Label>
          <BlurField
            id="channel-notes"
            multiline
            disabled={!canEdit}
            value={pack.channel_notes}
            placeholder="General notes for the channel list — e.g. 'Tech rider for full live band', mic package provided by promoter, lead vocals must be on wireless mics…"
            onSave={async (v) => {
              await appClient.entities.RiderPack.update(pack.id, { channel_notes: v });
              await refresh('riderPacks');
            }}
          />
        </div>
        {rows.length === 0 ? (
          <p className="py-6 text-center text-sm text-muted-foreground">No channels added yet</p>
        ) : (
          <div className="overflow-x-auto">
            <table className="w-full text-sm" aria-label="Channels">
              <thead>
                <tr className="border-b border-border text-left">
                  {canEdit && <th className="w-6" />}
                  <th className="p-2">#</th>
                  <th className="p-2">Source</th>
                  <th className="p-2">Mic/DI</th>
                  <th className="p-2">Stand</th>
                  <th className="p-2">48V</th>
                  <th className="p-2">Insert</th>
                  <th className="p-2">Notes</th>
                  {canEdit && <th className="w-10" />}
                </tr>
              </thead>
              <tbody>
                {rows.map((channel, index) => (
                  <tr
                    key={channel.id}
                    className="border-b border-border"
                    draggable={canEdit}
                    onDragStart={() => setDragFrom(index)}
                    onDragOver={(e) => e.preventDefault()}
                    onDrop={() => void drop(index)}
                  >
                    {canEdit && (
                      <td className="cursor-grab text-muted-foreground">
                        <GripVertical className="h-4 w-4" aria-hidden />
                      </td>
                    )}
                    <td className="p-2 font-medium">{channel.channel_number}</td>
                    <td className="p-2">
                      <EditableCell label="Source" value={channel.source_name} canEdit={canEdit} onSave={(v) => update(channel.id, { source_name: v })} />
                    </td>
                    <td className="p-2">
                      <EditableCell label="Mic/DI" value={channel.mic_di} canEdit={canEdit} onSave={(v) => update(channel.id, { mic_di: v })} />
                    </td>
                    <td className="p-2">
                      <StandCell channel={channel} canEdit={canEdit} onSave={(v) => update(channel.id, { stand: v })} />
                    </td>
                    <td className="p-2">
                      {canEdit ? (
                        <input type="checkbox" aria-label="48V" checked={Boolean(channel.phantom)} onChange={(e) => void update(channel.id, { phantom: e.target.checked })} />
                      ) : channel.phantom ? (
                        'Yes'
                      ) : (
                        '-'
                      )}
                    </td>
                    <td className="p-2">
                      <EditableCell label="Insert" value={channel.insert} canEdit={canEdit} onSave={(v) => update(channel.id, { insert: v })} />
                    </td>
                    <td className="p-2">
                      <EditableCell label="Notes" value={channel.notes} canEdit={canEdit} onSave={(v) => update(channel.id, { notes: v })} />
                    </td>
                    {canEdit && (
                      <td>
                        <Button
                          variant="ghost"
                          size="icon"
                          aria-label={'Delete channel ' + channel.channel_number}
                          onClick={async () => {
                            await appClient.entities.RiderChannel.delete(channel.id);
                            await reload();
                          }}
                        >
                          <Trash2 className="h-4 w-4" />
                        </Button>
                      </td>
                    )}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
        <AskDialog
          open={bulkOpen}
          title="Add Multiple"
          label="Number of channels to add"
          type="number"
          initial="5"
          description={(value) => {
            const numbers = bulkChannelNumbers(rows, Number(value));
            return 'Will create channels ' + numbers[0] + ' through ' + numbers[numbers.length - 1];
          }}
          submitText={(value) => 'Add ' + bulkChannelNumbers(rows, Number(value)).length + ' Channels'}
          onClose={() => setBulkOpen(false)}
          onSubmit={async (value) => {
            const numbers = bulkChannelNumbers(rows, Number(value));
            try {
              await appClient.entities.RiderChannel.bulkCreate(numbers.map((n) => ({ rider_pack_id: pack.id, channel_number: n, source_name: '', mic_di: '', phantom: false })));
            } catch (error) {
              console.error('Bulk add failed:', errorText(error));
              return errorText(error);
            }
            await reload();
          }}
        />
        <SyncChannelsDialog open={syncOpen} onClose={() => setSyncOpen(false)} pack={pack} channels={rows} />
      </CardContent>
    </Card>
  );
}
