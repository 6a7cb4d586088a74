// "Export calendar to spreadsheet": a date range, artists and day types, written with ExcelJS.
import { useEffect, useMemo, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { useExportRun } from '../../documents/exports/exportProgress';
import { cn } from '../../foundation/ui/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { DAY_TYPE_FILTERS, type CalendarArtist, type CalendarEntry } from './calendarEntries';
import { todayKey } from './calendarDays';
import { calendarWorkbook, exportFileName, exportRows } from './calendarExport';
import { toast } from '../../foundation/ui/toaster';

export interface CalendarExportDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  events: CalendarEntry[];
  artists: CalendarArtist[];
  initialVisibleArtistIds: string[];
  initialDayTypeFilter: string[];
  saveExcel(bytes: ArrayBuffer, fileName: string): Promise<boolean>;
}

const chip = (on: boolean) => cn('rounded-full border px-3 py-1 text-xs', on ? 'border-primary bg-primary text-primary-foreground' : 'border-border text-foreground');

export function CalendarExportDialog({ open, onOpenChange, events, artists, initialVisibleArtistIds, initialDayTypeFilter, saveExcel }: CalendarExportDialogProps) {
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [artistIds, setArtistIds] = useState<string[]>([]);
  const [dayTypes, setDayTypes] = useState<string[]>([]);
  const exportRun = useExportRun();
  const working = exportRun.progress !== null;
  useEffect(() => {
    if (!open) return;
    setFrom(events[0]?.date ?? todayKey());
    setTo(events[events.length - 1]?.date ?? todayKey());
    setArtistIds(initialVisibleArtistIds);
    setDayTypes(initialDayTypeFilter);
    // Reset only when the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
  const rows = useMemo(() => exportRows(events, { from, to, artistIds, dayTypes }), [events, from, to, artistIds, dayTypes]);
  const toggle = (list: string[], value: string) => (list.includes(value) ? list.filter((item) => item !== value) : [...list, value]);

  const run = async () => {
    try {
      await exportRun.run('Generating spreadsheet...', async () => {
        await saveExcel(await calendarWorkbook(rows), exportFileName(from, to));
        onOpenChange(false);
      });
    } catch (error) {
      console.error('[CalendarExport] Failed:', error);
      toast.error('Failed to export calendar: ' + (error instanceof Error ? error.message : String(error)));
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Export calendar to spreadsheet</DialogTitle>
        </DialogHeader>
        <div className="space-y-4">
          <div className="grid grid-cols-2 gap-3">
            <div className="space-y-1.5">
              <Label htmlFor="export-from">From</Label>
              <Input id="export-from" type="date" value={from} onChange={(e) => setFrom(e.target.value)} />
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="export-to">To</Label>
              <Input id="export-to" type="date" value={to} onChange={(e) => setTo(e.target.value)} />
            </div>
          </div>
          <div className="space-y-1.5">
            <div className="flex items-center justify-between text-sm font-medium text-foreground">
              Artists
              <span className="flex gap-2 text-xs">
                <button type="button" onClick={() => setArtistIds(artists.map((artist) => artist.id))}>All</button>
                <button type="button" onClick={() => setArtistIds([])}>None</button>
              </span>
            </div>
            <div className="flex flex-wrap gap-2">
              {artists.map((artist) => (
                <button key={artist.id} type="button" className={chip(artistIds.includes(artist.id))} onClick={() => setArtistIds(toggle(artistIds, artist.id))}>
                  {artist.name}
                </button>
              ))}
            </div>
          </div>
          <div className="space-y-1.5">
            <div className="text-sm font-medium text-foreground">Day types · {dayTypes.length ? `${dayTypes.length} selected` : 'All'}</div>
            <div className="flex flex-wrap gap-2">
              {DAY_TYPE_FILTERS.map((type) => (
                <button key={type.key} type="button" className={chip(dayTypes.includes(type.key))} onClick={() => setDayTypes(toggle(dayTypes, type.key))}>
                  {type.chip}
                </button>
              ))}
            </div>
          </div>
          <p className="text-sm text-muted-foreground">
            {rows.length} row{rows.length === 1 ? '' : 's'} will be exported.
          </p>
        </div>
        <DialogFooter className="gap-2">
          <Button type="button" variant="secondary" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="button" disabled={rows.length === 0 || working} onClick={() => void run()}>
            {working ? ' Exporting…' : 'Export .xlsx'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
