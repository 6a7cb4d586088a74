// Exporting the inventory for a card terminal or the stand: one row per item and variant in one currency.
// The dialog reads the prices and stock itself when it opens, so no row is exported before they are known.
import { useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { toast } from '../../app/toast/toastStore';
import { saveCsv, savePdf, useExportRun } from '../../documents/exports';
import { inventoryFileName, inventoryRows } from '../logic/exports';
import { exportInventoryCsv, inventoryPdf } from '../logic/inventoryExport';
import { plural } from '../logic/stock';
import { errorText, type MerchItem, type MerchPrice, type MerchStock } from '../merchData';
import { Field, MerchDialog, selectClass } from '../shared/MerchDialog';
import { pdfFontsFor } from '../../documents/pdf/fontedPdf';

type Loaded = { prices: MerchPrice[]; stock: MerchStock[] };

export function InventoryExportDialog({ tourName, items, load, onClose }: { tourName: string; items: MerchItem[]; load: () => Promise<Loaded>; onClose: () => void }) {
  const [loaded, setLoaded] = useState<Loaded | 'loading' | 'failed'>('loading');
  useEffect(() => {
    let current = true;
    load().then(
      (answer) => current && setLoaded(answer),
      (error: unknown) => {
        if (!current) return;
        console.error('[InventoryExport] loading prices and stock failed:', error);
        setLoaded('failed');
        toast({ title: 'Could not load inventory data', description: errorText(error), variant: 'destructive' });
      },
    );
    return () => {
      current = false;
    };
  }, [load]);
  const prices = typeof loaded === 'object' ? loaded.prices : [];
  const stock = typeof loaded === 'object' ? loaded.stock : [];
  const ready = typeof loaded === 'object';
  const currencies = [...new Set(prices.map((p) => p.currency ?? '').filter(Boolean))].sort();
  const [chosen, setCurrency] = useState<string | null>(null);
  const currency = chosen ?? currencies[0] ?? 'GBP';
  const rows = inventoryRows(items, prices, stock, currency);

  const exportRun = useExportRun();
  const PDF_PROGRESS = 'Generating PDF...';
  const CSV_PROGRESS = 'Generating CSV...';

  async function csv() {
    try {
      const text = await exportRun.run(CSV_PROGRESS, () => exportInventoryCsv(rows, currency, tourName, saveCsv));
      if (text) toast({ title: text });
    } catch (error) {
      toast({ title: 'Could not export CSV', description: errorText(error), variant: 'destructive' });
    }
  }
  async function pdf() {
    try {
      const saved = await exportRun.run(PDF_PROGRESS, async () =>
        savePdf(inventoryPdf(rows, currency, tourName, new Date(), await pdfFontsFor(tourName, rows)), inventoryFileName(tourName, currency, 'pdf')),
      );
      if (saved) {
        toast({ title: `Exported ${plural(rows.length, 'row')} to PDF` });
      }
    } catch (error) {
      toast({ title: 'Could not export PDF', description: errorText(error), variant: 'destructive' });
    }
  }

  return (
    <MerchDialog
      title="Export inventory"
      description="One row per item × variant, with current stock + starting stock + the price in the currency you pick. Upload the CSV to SumUp (or any POS) to keep catalogues in sync."
      onClose={onClose}
    >
      <div className="grid gap-3">
        {loaded === 'loading' ? <p className="text-sm text-muted-foreground">Loading prices &amp; stock…</p> : null}
        <Field label="Price currency" hint="Only currencies you've already set prices in appear here.">
          <select aria-label="Price currency" className={selectClass} value={currency} onChange={(e) => setCurrency(e.target.value)}>
            {(currencies.length ? currencies : ['GBP']).map((code) => (
              <option key={code}>{code}</option>
            ))}
          </select>
        </Field>
        <div className="flex justify-end gap-2">
          <Button variant="outline" disabled={!ready || exportRun.progress !== null} onClick={() => void pdf()}>
            {exportRun.progress === PDF_PROGRESS ? PDF_PROGRESS : 'PDF'}
          </Button>
          <Button disabled={!ready || exportRun.progress !== null} onClick={() => void csv()}>
            {exportRun.progress === CSV_PROGRESS ? CSV_PROGRESS : 'CSV'}
          </Button>
        </div>
      </div>
    </MerchDialog>
  );
}
