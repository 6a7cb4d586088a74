// Per-artist labels and colours of the five day types, with a live preview of each tile.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import { Input } from '../foundation/ui/input';
import { Spinner } from '../foundation/ui/spinner';
import { cn } from '../foundation/ui/cn';
import { DAY_TYPES, dayTypeIcon } from './dayTypes';
import { DAY_TYPE_COLOUR_PRESETS, mergeDayTypeOverrides, saveDayTypeOverrides, type DayTypeOverrideFields } from './dayTypeOverrides';
import { useDaySheetServices } from './daySheetServices';
import { dayTypeOverridesKey } from './useDayTypeConfig';

interface EditedRow {
  type_key: string;
  label: string;
  color_from: string;
  color_to: string;
  color_from_hero: string;
  color_to_hero: string;
}

export interface DayTypeColoursDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  artistId: string;
  artistName: string;
  currentOverrides: readonly DayTypeOverrideFields[];
}

const emptyRow = (type_key: string): EditedRow => ({ type_key, label: '', color_from: '', color_to: '', color_from_hero: '', color_to_hero: '' });

function rowsFrom(overrides: readonly DayTypeOverrideFields[]): EditedRow[] {
  return DAY_TYPES.map((type) => {
    const row = overrides.find((candidate) => candidate.type_key === type.key);
    return {
      type_key: type.key,
      label: row?.label ?? '',
      color_from: row?.color_from ?? '',
      color_to: row?.color_to ?? '',
      color_from_hero: row?.color_from_hero ?? '',
      color_to_hero: row?.color_to_hero ?? '',
    };
  });
}

const orNull = (text: string) => (text.trim() ? text.trim() : null);

export function DayTypeColoursDialog({ open, onOpenChange, artistId, artistName, currentOverrides }: DayTypeColoursDialogProps) {
  const services = useDaySheetServices();
  const queryClient = useQueryClient();
  const [rows, setRows] = useState<EditedRow[]>(() => rowsFrom(currentOverrides));
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (open) setRows(rowsFrom(currentOverrides));
    // The rows are reset from the stored overrides each time the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const preview = useMemo(() => mergeDayTypeOverrides(rows.filter((row) => row.label || row.color_from || row.color_to)), [rows]);
  const change = (key: string, fields: Partial<EditedRow>) => setRows((list) => list.map((row) => (row.type_key === key ? { ...row, ...fields } : row)));

  const save = async () => {
    if (!services) return;
    setSaving(true);
    try {
      const edited = rows.map((row) => ({
        type_key: row.type_key,
        label: orNull(row.label),
        color_from: orNull(row.color_from),
        color_to: orNull(row.color_to),
        color_from_hero: orNull(row.color_from_hero),
        color_to_hero: orNull(row.color_to_hero),
      }));
      await saveDayTypeOverrides(artistId, edited, services.overrides);
      await queryClient.invalidateQueries({ queryKey: dayTypeOverridesKey(artistId) });
      onOpenChange(false);
    } catch (error) {
      console.error('[DayTypeColoursDialog] Save failed:', error);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>Day type colours</DialogTitle>
          <DialogDescription>For {artistName}</DialogDescription>
        </DialogHeader>
        <div className="max-h-[60vh] space-y-4 overflow-y-auto pr-1">
          {DAY_TYPES.map((type) => {
            const row = rows.find((candidate) => candidate.type_key === type.key) ?? emptyRow(type.key);
            const merged = preview[type.key];
            const Icon = dayTypeIcon(merged.icon);
            return (
              <div key={type.key} data-testid={`day-type-row-${type.key}`} className="rounded-xl border border-border p-3">
                <div className="flex items-center gap-3">
                  <div
                    data-testid="day-type-preview"
                    className={cn('flex h-12 w-12 shrink-0 items-center justify-center rounded-lg', merged.noColour ? 'border border-border text-foreground' : 'text-white')}
                    style={merged.noColour ? undefined : { backgroundImage: merged.gradient }}
                  >
                    <Icon className="h-5 w-5" aria-hidden="true" />
                  </div>
                  <div className="min-w-0 flex-1">
                    <Input aria-label={`${type.label} label`} placeholder={type.label} value={row.label} onChange={(event) => change(type.key, { label: event.target.value })} />
                    <p className="mt-1 text-xs text-muted-foreground">Default: {type.label}</p>
                  </div>
                  <Button
                    type="button"
                    variant="ghost"
                    size="sm"
                    title="Reset to default"
                    onClick={() => change(type.key, { label: '', color_from: '', color_to: '', color_from_hero: '', color_to_hero: '' })}
                  >
                    Reset
                  </Button>
                </div>
                <div className="mt-3 flex flex-wrap gap-2">
                  {DAY_TYPE_COLOUR_PRESETS.map((preset) => {
                    const chosen = row.color_from.toLowerCase() === preset.from.toLowerCase();
                    const noColour = preset.name === 'No colour';
                    return (
                      <button
                        key={preset.name}
                        type="button"
                        title={preset.name}
                        aria-label={`${type.label}: ${preset.name}`}
                        aria-pressed={chosen}
                        onClick={() => change(type.key, { color_from: preset.from, color_to: preset.to, color_from_hero: preset.heroFrom, color_to_hero: preset.heroTo })}
                        className={cn('h-7 w-7 rounded-md border border-border', chosen && 'ring-2 ring-primary ring-offset-2 ring-offset-background')}
                        style={
                          noColour
                            ? { background: 'linear-gradient(to top right, #FFFFFF calc(50% - 1px), #EF4444 50%, #FFFFFF calc(50% + 1px))' }
                            : { backgroundImage: `linear-gradient(135deg, ${preset.from} 0%, ${preset.to} 100%)` }
                        }
                      />
                    );
                  })}
                </div>
              </div>
            );
          })}
        </div>
        <DialogFooter className="flex-wrap gap-2 sm:justify-between">
          <Button type="button" variant="ghost" onClick={() => setRows(DAY_TYPES.map((type) => emptyRow(type.key)))}>
            Reset all to defaults
          </Button>
          <div className="flex gap-2">
            <Button type="button" variant="secondary" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button type="button" onClick={() => void save()} disabled={saving}>
              {saving ? <Spinner className="h-4 w-4" /> : null} Save changes
            </Button>
          </div>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
