// "PDF" and "Spreadsheet" over the bookings of the current filter; with dated bookings a dialog first asks
// which dates to include.
import { FileSpreadsheet, FileText } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { toast } from '../../foundation/ui/toaster';
import { runExport, saveExcel, savePdf } from '../../documents/exports';
import { dayMonthYear } from './bookingDisplay';
import type { AdvanceBooking } from './bookingRecord';
import { bookingsForExport, exportButtonText, exportDates, exportFileName, type ExportNames } from './bookingExportRows';
import { bookingPdf } from './bookingPdf';
import { bookingWorkbook } from './bookingWorkbook';
import { pdfFontsFor } from '../../documents/pdf/fontedPdf';

type ExportKind = 'PDF' | 'Spreadsheet';

async function exportBookings(kind: ExportKind, bookings: readonly AdvanceBooking[], chosen: ReadonlySet<string> | null, names: ExportNames) {
  try {
    await runExport(kind === 'PDF' ? 'Generating PDF...' : 'Generating spreadsheet...', async () => {
      if (kind === 'PDF') await savePdf(bookingPdf(bookings, chosen, names, await pdfFontsFor(bookings, names)), exportFileName(names, 'pdf'));
      else await saveExcel(await (await bookingWorkbook(bookings, chosen, names)).xlsx.writeBuffer(), exportFileName(names, 'xlsx'));
    });
  } catch (error) {
    console.error('[bookings] export failed:', error instanceof Error ? error.message : String(error));
    toast.error('Export failed — please try again');
  }
}

export function BookingExportMenu({ bookings, names }: { bookings: readonly AdvanceBooking[]; names: ExportNames }) {
  const [asking, setAsking] = useState<ExportKind | null>(null);
  const [chosen, setChosen] = useState<Set<string>>(new Set());
  const dates = exportDates(bookings);

  const start = (kind: ExportKind) => {
    if (dates.length === 0) return void exportBookings(kind, bookings, null, names);
    setChosen(new Set(dates));
    setAsking(kind);
  };
  const toggle = (date: string) =>
    setChosen((current) => {
      const next = new Set(current);
      if (next.has(date)) next.delete(date);
      else next.add(date);
      return next;
    });
  const all = chosen.size === dates.length;

  return (
    <div className="flex gap-2">
      <Button size="sm" variant="secondary" onClick={() => start('PDF')} disabled={bookings.length === 0}>
        <FileText className="h-4 w-4" aria-hidden /> PDF
      </Button>
      <Button size="sm" variant="secondary" onClick={() => start('Spreadsheet')} disabled={bookings.length === 0}>
        <FileSpreadsheet className="h-4 w-4" aria-hidden /> Spreadsheet
      </Button>
      {asking && (
        <Dialog open onOpenChange={(open) => !open && setAsking(null)}>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>{'Export ' + asking}</DialogTitle>
              <DialogDescription>Select which dates to include:</DialogDescription>
            </DialogHeader>
            <div className="flex max-h-72 flex-col gap-1 overflow-y-auto">
              {[{ key: 'all', label: 'All Dates', on: all, flip: () => setChosen(all ? new Set() : new Set(dates)) }, ...dates.map((date) => ({ key: date, label: dayMonthYear(date), on: chosen.has(date), flip: () => toggle(date) }))].map(
                (option) => (
                  <button
                    key={option.key}
                    type="button"
                    aria-pressed={option.on}
                    onClick={option.flip}
                    className={cn('rounded-lg border px-3 py-2 text-left text-sm text-foreground', option.on ? 'border-primary bg-primary/15' : 'border-border hover:bg-surface-raised')}
                  >
                    {option.label}
                  </button>
                ),
              )}
            </div>
            <DialogFooter>
              <Button variant="secondary" onClick={() => setAsking(null)}>
                Cancel
              </Button>
              <Button
                disabled={chosen.size === 0}
                onClick={() => {
                  const kind = asking;
                  setAsking(null);
                  void exportBookings(kind, bookingsForExport(bookings, chosen), chosen, names);
                }}
              >
                {exportButtonText(chosen.size, dates.length)}
              </Button>
            </DialogFooter>
          </DialogContent>
        </Dialog>
      )}
    </div>
  );
}
