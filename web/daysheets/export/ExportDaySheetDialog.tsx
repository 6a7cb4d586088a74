// "Export Day Sheet": the chosen day as a PDF with a choice of its sections, saved through the export dialog.
import { useRef, useState, type ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { savePdf } from '../../documents/exports/exportHelpers';
import { useExportRun } from '../../documents/exports/exportProgress';
import { prepareFontFiles } from '../../documents/pdf/fontedPdf';
import { loadPdfFonts } from '../../documents/pdf/pdfFonts';
import { ALL_SECTIONS, buildDaySheetHtml, type DaySheetSwitches } from './buildDaySheetHtml';
import { daySheetInput, type DayLists, type ExportDay } from './dayExportData';
import { dayFileName } from './exportFileName';
import { locationOf, locationText } from './locationLine';
import { embeddedLogo, isExportCancelled, newDaySheetPdf, renderDaySheetInto, unlessAborted } from './renderDaySheet';
import { SectionTick } from './SectionTick';
import { toast } from '../../foundation/ui/toaster';
import { countOf } from '../../app/plural';

export interface ExportDaySheetDialogProps {
  tourId: string;
  venueId: string;
  venue: ExportDay;
  artistName: string | null | undefined;
  artistLogoUrl: string | null | undefined;
  tourName: string | null | undefined;
  lists: DayLists;
  productSiteUrl: string;
  trigger: (open: () => void) => ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

type SwitchKey = keyof DaySheetSwitches;

function sectionChoices(lists: DayLists): { key: SwitchKey; label: string; count: number }[] {
  return [
    { key: 'include_schedule' as const, label: 'Schedule (' + countOf(lists.scheduleItems.length, 'item') + ')', count: lists.scheduleItems.length },
    { key: 'include_venue' as const, label: 'Venue Info', count: lists.venueDetails.length },
    { key: 'include_travel' as const, label: 'Travel (' + lists.travelInfo.length + ')', count: lists.travelInfo.length },
    { key: 'include_accommodation' as const, label: 'Accommodation (' + lists.accommodations.length + ')', count: lists.accommodations.length },
    { key: 'include_contacts' as const, label: 'Contacts (' + lists.contacts.length + ')', count: lists.contacts.length },
    { key: 'include_notes' as const, label: 'Notes (' + lists.notes.length + ')', count: lists.notes.length },
    { key: 'include_guests' as const, label: 'Guest List (' + lists.guests.length + ')', count: lists.guests.length },
  ].filter((choice) => choice.count > 0);
}

export function ExportDaySheetDialog(props: ExportDaySheetDialogProps) {
  const { venue, lists } = props;
  const [ownOpen, setOwnOpen] = useState(false);
  const open = props.open ?? ownOpen;
  const setOpen = (next: boolean) => (props.onOpenChange ?? setOwnOpen)(next);
  const [switches, setSwitches] = useState<DaySheetSwitches>(ALL_SECTIONS);
  const exportRun = useExportRun();
  const running = useRef<AbortController | null>(null);
  const location = locationOf(venue, lists.venueDetails);

  // Closing the dialog in any way (Cancel, Escape, the close button) abandons an export under way.
  const close = () => {
    running.current?.abort();
    setOpen(false);
  };

  const exportPdf = async () => {
    const controller = new AbortController();
    running.current = controller;
    try {
        await exportRun.run('Generating PDF...', async () => {
        const logo = await unlessAborted(embeddedLogo(props.artistLogoUrl), controller.signal);
        const html = buildDaySheetHtml(daySheetInput(venue, lists, { tourName: props.tourName, artistName: props.artistName, logo, productSiteUrl: props.productSiteUrl }, switches));
        const pdf = newDaySheetPdf(await unlessAborted(loadPdfFonts(html, 'normal'), controller.signal));
        await renderDaySheetInto(pdf, html, /^https?:\/\//i.test(props.productSiteUrl) ? props.productSiteUrl : null, controller.signal);
        await unlessAborted(prepareFontFiles(pdf), controller.signal);
        controller.signal.throwIfAborted();
      if (await savePdf(pdf, dayFileName(venue, props.artistName, props.tourName))) setOpen(false);
      });
    } catch (error) {
      if (isExportCancelled(error)) {
        console.info('[DaySheetExport] Export cancelled');
      } else {
        console.error('[DaySheetExport] Export failed:', error instanceof Error ? error.message : String(error));
        toast.error('Failed to export day sheet. Please try again.');
      }
    } finally {
      if (running.current === controller) running.current = null;
    }
  };

  return (
    <>
      {props.trigger(() => setOpen(true))}
      <Dialog open={open} onOpenChange={(next) => (next ? setOpen(true) : close())}>
        <DialogContent data-testid="export-day-dialog">
          <DialogHeader>
            <DialogTitle>Export Day Sheet</DialogTitle>
          </DialogHeader>
          <p className="text-sm text-muted-foreground">Location: {locationText(location)}</p>
          <p className="text-sm font-medium">Select sections to include:</p>
          <div className="space-y-2">
            {sectionChoices(lists).map((choice) => (
              <SectionTick key={choice.key} label={choice.label} checked={switches[choice.key]} onChange={(checked) => setSwitches((current) => ({ ...current, [choice.key]: checked }))} />
            ))}
          </div>
          <DialogFooter>
            <Button variant="secondary" onClick={close}>
              Cancel
            </Button>
            <Button disabled={exportRun.progress !== null} onClick={() => void exportPdf()}>
              {exportRun.progress ?? 'Export PDF'}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
