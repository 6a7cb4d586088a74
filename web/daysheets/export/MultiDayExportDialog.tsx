// "Export Day Sheets": several days of the tour in one PDF, each starting on a new page, saved through the
// export dialog. The logo is fetched once and the tour's stays are read once.
import { useRef, useState, type ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { savePdf } from '../../documents/exports/exportHelpers';
import { useExportRun } from '../../documents/exports/exportProgress';
import { prepareFontFiles } from '../../documents/pdf/fontedPdf';
import { loadPdfFonts } from '../../documents/pdf/pdfFonts';
import type { RecordStore } from '../daySheetServices';
import { getDayTypeLabel } from '../dayTypes';
import { buildDaySheetHtml } from './buildDaySheetHtml';
import { daySheetInput, readDayLists, visibleLists, type DayRecordStores, type ExportDay, type Viewer } from './dayExportData';
import { daysFileName } from './exportFileName';
import { embeddedLogo, isExportCancelled, newDaySheetPdf, renderDaySheetInto, unlessAborted } from './renderDaySheet';
import { SectionTick } from './SectionTick';
import { sheetDate } from './daySheetText';
import { toast } from '../../foundation/ui/toaster';

export interface MultiDayExportDialogProps {
  tourId: string;
  tourName: string | null | undefined;
  artistName: string | null | undefined;
  artistLogoUrl: string | null | undefined;
  venues: readonly ExportDay[];
  records: DayRecordStores & { TourvaneAccommodation: RecordStore };
  viewer: Viewer;
  productSiteUrl: string;
  trigger: (open: () => void) => ReactNode;
}

const byDate = (a: ExportDay, b: ExportDay) => String(a.date ?? '').localeCompare(String(b.date ?? ''));

function dayLine(day: ExportDay): string {
  const date = sheetDate(day.date).replace(/ \d{4}$/, '');
  return date + ' — ' + (day.name?.trim() || 'TBC');
}

export function MultiDayExportDialog(props: MultiDayExportDialogProps) {
  const days = [...props.venues].sort(byDate);
  const [open, setOpen] = useState(false);
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const { progress, run } = useExportRun();
  const running = useRef<AbortController | null>(null);
  // Closing the dialog in any way (Cancel, Escape, the close button) abandons an export under way.
  const close = () => {
    running.current?.abort();
    setOpen(false);
  };
  const show = () => {
    setTicked(new Set(days.map((day) => day.id)));
    setOpen(true);
  };
  const chosen = days.filter((day) => ticked.has(day.id));

  const exportPdf = async () => {
    const controller = new AbortController();
    const { signal } = controller;
    running.current = controller;
    try {
      await run('Exporting day 1 of ' + chosen.length + '...', async (setProgress) => {
        const logo = await unlessAborted(embeddedLogo(props.artistLogoUrl), signal);
        const stays = await unlessAborted(props.records.TourvaneAccommodation.filter({ tour_id: props.tourId }, undefined, 200).catch(() => []), signal);
        // Every day's document is built first, so that the fonts are cut once to all their characters.
        const sheets: string[] = [];
        for (const [index, day] of chosen.entries()) {
          setProgress('Exporting day ' + (index + 1) + ' of ' + chosen.length + '...');
          const lists = visibleLists(await unlessAborted(readDayLists(props.records, props.tourId, day, stays), signal), props.viewer);
          sheets.push(buildDaySheetHtml(daySheetInput(day, lists, { tourName: props.tourName, artistName: props.artistName, logo, productSiteUrl: props.productSiteUrl })));
        }
        const pdf = newDaySheetPdf(await unlessAborted(loadPdfFonts(sheets.join('\n'), 'normal'), signal));
        for (const [index, html] of sheets.entries()) {
          setProgress('Exporting day ' + (index + 1) + ' of ' + chosen.length + '...');
          if (index > 0) pdf.addPage();
          await renderDaySheetInto(pdf, html, null, signal);
        }
        await unlessAborted(prepareFontFiles(pdf), signal);
        signal.throwIfAborted();
        if (await savePdf(pdf, daysFileName(props.artistName, props.tourName))) setOpen(false);
      });
    } catch (error) {
      if (isExportCancelled(error)) {
        console.info('[DaySheetExport] Multi-day export cancelled');
      } else {
        const message = error instanceof Error ? error.message : String(error);
        console.error('[DaySheetExport] Multi-day export failed:', message);
        toast.error('Export failed: ' + message);
      }
    } finally {
      if (running.current === controller) running.current = null;
    }
  };

  const toggle = (id: string, checked: boolean) =>
    setTicked((current) => {
      const next = new Set(current);
      if (checked) next.add(id);
      else next.delete(id);
      return next;
    });

  return (
    <>
      {props.trigger(show)}
      <Dialog open={open} onOpenChange={(next) => (next ? setOpen(true) : close())}>
        <DialogContent data-testid="export-days-dialog" className="max-h-[85vh] overflow-y-auto">
          <DialogHeader>
            <DialogTitle>Export Day Sheets</DialogTitle>
          </DialogHeader>
          <div className="flex gap-2">
            <Button size="sm" variant="secondary" onClick={() => setTicked(new Set(days.map((day) => day.id)))}>
              Select All
            </Button>
            <Button size="sm" variant="secondary" onClick={() => setTicked(new Set())}>
              Select None
            </Button>
          </div>
          <div className="space-y-2">
            {days.map((day) => (
              <SectionTick key={day.id} label={dayLine(day)} checked={ticked.has(day.id)} onChange={(checked) => toggle(day.id, checked)}>
                <span className="block">{dayLine(day)}</span>
                <span className="block text-xs text-muted-foreground">
                  {(day.city && day.city !== 'TBC' ? day.city : 'TBC') + ' · ' + getDayTypeLabel(day.day_type)}
                </span>
              </SectionTick>
            ))}
          </div>
          {progress ? (
            <p role="status" className="text-sm text-muted-foreground">
              {progress}
            </p>
          ) : null}
          <DialogFooter>
            <Button variant="secondary" onClick={close}>
              Cancel
            </Button>
            <Button disabled={chosen.length === 0 || !!progress} onClick={() => void exportPdf()}>
              {/* The button the user pressed says how far the export is, wherever the list is scrolled. */}
              {progress ?? 'Export ' + chosen.length + (chosen.length === 1 ? ' Day' : ' Days') + ' as PDF'}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
