// "Export pricelist": which items the stand's sheet lists and under what names, the currency (suggested by the
// next show's country), a subtitle, the note at its foot and the item size; previewed, then saved as a PDF.
import { useState } from 'react';
import { useLightMode } from '../../app/theme/useLightMode';
import { toast } from '../../app/toast/toastStore';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { PdfPreviewDialog } from '../../documents/pdf';
import type { PdfDocument } from '../../documents/exports';
import { RichTextEditor } from '../../documents/richtext';
import { rasteriseHtml } from '../../riders/pdf/rasterise';
import { localDay } from '../../scenarios/exchangeRates';
import { countryToCurrency, inMerchOrder } from '../logic/currencies';
import { nextShow, pricelistFileName, pricelistRows } from '../logic/exports';
import { compareText } from '../logic/stock';
import { errorText, type MerchItem, type MerchPrice, type ShowDateRecord } from '../merchData';
import { readArtistBrand } from '../pdf/artistBrand';
import { pricelistPdf } from '../pdf/pricelistPdf';
import { Field, MerchDialog, selectClass } from '../shared/MerchDialog';
import { pdfFontsFor } from '../../documents/pdf/fontedPdf';

const DEFAULT_PRICELIST_NOTE = '<p><strong>Thank you for supporting the tour.</strong> Cash + card accepted.</p>';

const SIZES: Array<[string, string]> = [
  ['auto', 'Auto — fit page'],
  ['10', 'Small (10pt)'],
  ['12', 'Medium (12pt)'],
  ['14', 'Large (14pt)'],
  ['16', 'Extra large (16pt)'],
  ['18', 'Huge (18pt)'],
];

export function PricelistDialog({
  tour,
  items,
  prices,
  dates,
  onClose,
}: {
  tour: { artist_id?: string | null; artist_name?: string | null };
  items: MerchItem[];
  prices: MerchPrice[];
  dates: ShowDateRecord[];
  onClose: () => void;
}) {
  const lightMode = useLightMode();
  const sorted = [...items].sort((a, b) => compareText(a.name ?? '', b.name ?? ''));
  const currencies = inMerchOrder(prices.map((p) => p.currency ?? '').filter(Boolean));
  const offered = currencies.length ? currencies : ['GBP'];
  const next = nextShow(dates, localDay(new Date()));
  const recommended = countryToCurrency(next?.venue_country || next?.country);
  const [currency, setCurrency] = useState(offered.includes(recommended) ? recommended : offered[0]);
  const [ticked, setTicked] = useState<Record<string, boolean>>(() => Object.fromEntries(items.map((i) => [i.id, true])));
  const [names, setNames] = useState<Record<string, string>>(() => Object.fromEntries(items.map((i) => [i.id, i.name ?? ''])));
  const [subtitle, setSubtitle] = useState('');
  const [note, setNote] = useState(DEFAULT_PRICELIST_NOTE);
  const [size, setSize] = useState('auto');
  const [busy, setBusy] = useState(false);
  const [preview, setPreview] = useState<{ doc: PdfDocument; fileName: string } | null>(null);
  const tickedCount = sorted.filter((i) => ticked[i.id]).length;

  async function build() {
    setBusy(true);
    try {
      const brand = await readArtistBrand(tour);
      const rendered = await rasteriseHtml(note, { lineHeight: 1.1, paragraphGapEm: 0.3 });
      const entries = sorted.filter((i) => ticked[i.id]).map((i) => ({ itemId: i.id, printedName: names[i.id]?.trim() || i.name || '' }));
      const doc = pricelistPdf({
        rows: pricelistRows(entries, prices, currency),
        prices,
        currency,
        artistName: brand.name,
        subtitle,
        logo: brand.logo,
        note: rendered ? { data: rendered.dataUrl, w: rendered.w, h: rendered.h } : null,
        itemSize: size === 'auto' ? 'auto' : Number(size),
        fonts: await pdfFontsFor(entries, brand.name, subtitle),
      });
      setPreview({ doc, fileName: pricelistFileName(brand.name, currency) });
    } catch (error) {
      toast({ title: 'Could not export pricelist', description: errorText(error), variant: 'destructive' });
    } finally {
      setBusy(false);
    }
  }

  if (preview) {
    return <PdfPreviewDialog open title="Preview pricelist" doc={preview.doc} filename={preview.fileName} lightMode={lightMode} onClose={onClose} />;
  }
  return (
    <MerchDialog
      title="Export pricelist"
      description="Pick items + currency, add any note at the bottom, and we'll generate a branded A4 PDF for the merch stand."
      onClose={onClose}
      wide
    >
      <div className="grid gap-3 text-sm">
        <div className="grid gap-3 sm:grid-cols-2">
          <Field label="Currency" hint="Recommended from the next show's venue country.">
            <select aria-label="Currency" className={selectClass} value={currency} onChange={(e) => setCurrency(e.target.value)}>
              {offered.map((code) => (
                <option key={code}>{code}</option>
              ))}
            </select>
          </Field>
          <Field label="Item size" hint="A fixed size can overflow A4 if the catalogue is long.">
            <select aria-label="Item size" className={selectClass} value={size} onChange={(e) => setSize(e.target.value)}>
              {SIZES.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </Field>
        </div>
        <Field label="Subtitle (optional)">
          <Input aria-label="Subtitle" placeholder="e.g. Autumn 2026 UK Tour" value={subtitle} onChange={(e) => setSubtitle(e.target.value)} />
        </Field>
        <div className="grid gap-2">
          <div className="flex items-center gap-2">
            <span className="flex-1 font-medium">
              Items ({tickedCount} / {items.length})
            </span>
            <Button size="sm" variant="ghost" onClick={() => setTicked(Object.fromEntries(items.map((i) => [i.id, true])))}>
              Select all
            </Button>
            <Button size="sm" variant="ghost" onClick={() => setTicked({})}>
              Clear all
            </Button>
          </div>
          <p className="text-xs text-muted-foreground">Give two items the same name + price to merge them into one row on the sheet.</p>
          <ul className="grid max-h-64 gap-1 overflow-y-auto rounded-md border border-border p-2" data-testid="pricelist-items">
            {sorted.map((item) => (
              <li key={item.id} className="grid grid-cols-[auto_minmax(0,1fr)] items-center gap-x-2 gap-y-0.5">
                <input type="checkbox" aria-label={`Print ${item.name ?? ''}`} checked={Boolean(ticked[item.id])} onChange={(e) => setTicked({ ...ticked, [item.id]: e.target.checked })} />
                {ticked[item.id] ? (
                  <Input aria-label={`Printed name of ${item.name ?? ''}`} className="h-8" value={names[item.id] ?? ''} onChange={(e) => setNames({ ...names, [item.id]: e.target.value })} />
                ) : (
                  <span className="text-muted-foreground">{item.name}</span>
                )}
                {ticked[item.id] && (names[item.id] ?? '') !== (item.name ?? '') ? (
                  <span className="col-start-2 text-xs text-muted-foreground">· renamed from &quot;{item.name}&quot;</span>
                ) : null}
              </li>
            ))}
          </ul>
        </div>
        <div className="grid gap-1">
          <span className="font-medium">Note at bottom of sheet (optional)</span>
          <RichTextEditor advanced value={note} onChange={setNote} placeholder="Any info the seller needs on the sheet..." lightMode={lightMode} />
        </div>
        <Button className="justify-self-end" disabled={busy} onClick={() => void build()}>
          {busy ? ' Building…' : ' Preview'}
        </Button>
      </div>
    </MerchDialog>
  );
}
