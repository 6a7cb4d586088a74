// Importing a card terminal's nightly summary: pick a file, choose merge or replace when the night already
// has sales, let the assistant read it, review the rows, then import. Replacing removes the old sales only
// once the new ones are confirmed, so a file that cannot be read loses nothing.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { FileDropZone } from '../../foundation/ui/FileDropZone';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../app/toast/toastStore';
import { Decimal } from '../../budget/money';
import { MERCH_CURRENCIES, merchMoney } from '../logic/currencies';
import { matchVariant, type ExtractedSale } from '../logic/salesImport';
import { plural, variantsOf } from '../logic/stock';
import { entities, errorText, newId, type MerchItem, type MerchSale } from '../merchData';
import { ItemSelect } from '../shared/ItemSelect';
import { MerchDialog, selectClass } from '../shared/MerchDialog';
import { readSalesFile } from './readSalesFile';
import { recordSale, removeSale, type SaleStore } from './saleActions';

type Step = 'pick' | 'confirm' | 'reading' | 'review' | 'importing';
interface ReviewRow extends ExtractedSale {
  keep: boolean;
}

export function SalesUploadDialog({
  tourId,
  dateId,
  userId,
  items,
  existing,
  store,
  onClose,
  onSaved,
}: {
  tourId: string;
  dateId: string;
  userId: string | null;
  items: MerchItem[];
  existing: MerchSale[];
  store: SaleStore;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [step, setStep] = useState<Step>('pick');
  const [error, setError] = useState<string | null>(null);
  const [file, setFile] = useState<File | null>(null);
  const [replace, setReplace] = useState(false);
  const [uploadId, setUploadId] = useState('');
  const [rows, setRows] = useState<ReviewRow[]>([]);
  const count = existing.length;

  async function read(picked: File, replacing: boolean) {
    setReplace(replacing);
    setStep('reading');
    try {
      const answer = await readSalesFile(picked, tourId, dateId, items);
      setUploadId(answer.uploadId);
      setRows(answer.sales.map((s) => ({ ...s, keep: true })));
      setStep('review');
    } catch (failure) {
      setError(errorText(failure));
      setStep('pick');
    }
  }
  function picked(next: File | undefined) {
    if (!next) return;
    setError(null);
    setFile(next);
    if (count > 0) setStep('confirm');
    else void read(next, false);
  }
  const update = (index: number, change: Partial<ReviewRow>) => setRows(rows.map((r, i) => (i === index ? { ...r, ...change } : r)));
  const kept = rows.filter((r) => r.keep);
  const unmatched = kept.filter((r) => !r.itemId).length;
  const label = kept.length === 0 ? 'Nothing to import' : unmatched > 0 ? 'Match all rows first' : `Import ${plural(kept.length, 'sale')}`;

  async function runImport() {
    setStep('importing');
    try {
      if (replace) {
        try {
          for (const sale of existing) await removeSale(store, sale);
        } catch (failure) {
          toast({ title: 'Could not clear old sales', description: errorText(failure), variant: 'destructive' });
          setStep('review');
          return;
        }
      }
      for (const row of kept) {
        const item = items.find((i) => i.id === row.itemId)!;
        const variant = variantsOf(item).find((v) => v.toLowerCase() === row.variant.toLowerCase()) ?? null;
        const sale: MerchSale = {
          id: newId(),
          tour_date_id: dateId,
          item_id: item.id,
          item_name_raw: row.rawItem,
          variant,
          quantity: row.quantity,
          unit_price: row.unitPrice.toNumber(),
          currency: row.currency,
          payment_method: row.payment,
          source: 'upload',
          upload_id: uploadId,
          sold_at: new Date().toISOString(),
        };
        await recordSale(store, sale);
      }
      await entities.MerchSalesUpload.update(uploadId, { reconciled_at: new Date().toISOString(), reconciled_by: userId });
      onSaved();
      toast({ title: `Imported ${plural(kept.length, 'sale')}` });
      onClose();
    } catch (failure) {
      onSaved();
      toast({ title: 'Import failed', description: errorText(failure), variant: 'destructive' });
      setStep('review');
    }
  }

  const totals = new Map<string, Decimal>();
  for (const row of kept) {
    const key = `${row.payment === 'cash' ? 'Cash' : 'Card'}\u0000${row.currency}`;
    totals.set(key, (totals.get(key) ?? Decimal.ZERO).add(row.unitPrice.mul(row.quantity)));
  }

  return (
    <MerchDialog title="Upload card / cash summary" onClose={onClose} wide>
      {step === 'pick' ? (
        <div className="grid gap-3 text-sm">
          {count > 0 ? (
            <p className="rounded-md bg-amber-500/15 p-2">
              A sales report has already been imported for this show ({plural(count, 'sale')}). You&apos;ll be asked whether to merge or replace after picking a file.
            </p>
          ) : null}
          <p>Drop a SumUp / Zettle / Square export (PDF, CSV or screenshot). We&apos;ll extract the sales and match them to your inventory.</p>
          <FileDropZone label="Sales file" accept="application/pdf,text/csv,image/*,.csv,.pdf" className="p-6" onFiles={(files) => picked(files[0])}>
            {(dragging) => (
              <>
                <span className="font-medium">{dragging ? 'Drop to upload' : 'Choose a file or drop one in'}</span>
                <span className="text-xs text-muted-foreground">PDF, CSV or image · we parse the rest</span>
              </>
            )}
          </FileDropZone>
          {error ? (
            <p className="text-destructive" data-testid="upload-error">
              {error}
            </p>
          ) : null}
        </div>
      ) : null}
      {step === 'confirm' && file ? (
        <div className="grid gap-2 text-sm">
          <p>
            You&apos;ve already uploaded a sales report for this show — {plural(count, 'sale')} are on record. What would you like to do with the new file?
          </p>
          <Button variant="outline" onClick={() => void read(file, false)}>
            Merge
          </Button>
          <span className="text-xs text-muted-foreground">Add the new sales on top of what&apos;s there. Totals go up, stock drops further.</span>
          <Button variant="outline" onClick={() => void read(file, true)}>
            Replace
          </Button>
          <span className="text-xs text-muted-foreground">Delete the existing sales + restore their stock, then import this file fresh.</span>
          <Button variant="ghost" onClick={() => setStep('pick')}>
            Cancel
          </Button>
          <span className="text-xs text-muted-foreground">Change your mind — go back to the file picker.</span>
        </div>
      ) : null}
      {step === 'reading' ? (
        <div className="grid gap-1 text-sm">
          <p className="font-medium">Reading your file…</p>
          <p className="text-muted-foreground">Usually takes 15–30 seconds for a nightly summary.</p>
        </div>
      ) : null}
      {step === 'review' || step === 'importing' ? (
        <div className="grid gap-3 text-sm" data-testid="sales-review">
          <p>Found {plural(rows.length, 'sale')}. Uncheck anything that&apos;s wrong, pick an item for unmatched rows, then confirm.</p>
          {unmatched > 0 ? (
            <p className="text-destructive">
              {plural(unmatched, 'row')} couldn&apos;t be matched to an inventory item. Pick one from the dropdown or uncheck them to skip.
            </p>
          ) : null}
          {rows.map((row, index) => {
            const item = items.find((i) => i.id === row.itemId) ?? null;
            return (
              <div key={index} className="grid gap-2 rounded-md border border-border p-2">
                <label className="flex items-center gap-2">
                  <input type="checkbox" checked={row.keep} onChange={(e) => update(index, { keep: e.target.checked })} />
                  <span className="text-xs text-muted-foreground">
                    from: {row.rawItem}
                    {row.rawVariant ? ` · ${row.rawVariant}` : ''}
                  </span>
                </label>
                <div className="grid grid-cols-2 gap-2 sm:grid-cols-3">
                  <ItemSelect
                    items={items}
                    value={row.itemId ?? ''}
                    placeholder="— pick an item —"
                    onChange={(nextId) => {
                      const next = items.find((i) => i.id === nextId) ?? null;
                      update(index, { itemId: next?.id ?? null, variant: matchVariant(next, row.rawVariant) });
                    }}
                  />
                  {variantsOf(item).length > 0 ? (
                    <select aria-label="Variant" className={selectClass} value={row.variant} onChange={(e) => update(index, { variant: e.target.value })}>
                      <option value="">(no variant)</option>
                      {variantsOf(item).map((v) => (
                        <option key={v}>{v}</option>
                      ))}
                    </select>
                  ) : null}
                  <Input
                    aria-label="Quantity"
                    className="w-20"
                    type="number"
                    min={1}
                    value={row.quantity}
                    onChange={(e) => update(index, { quantity: Math.max(1, Math.trunc(Number(e.target.value)) || 1) })}
                  />
                  <select aria-label="Currency" className={selectClass} value={row.currency} onChange={(e) => update(index, { currency: e.target.value })}>
                    {[...new Set([row.currency, ...MERCH_CURRENCIES])].map((c) => (
                      <option key={c}>{c}</option>
                    ))}
                  </select>
                  <Input
                    aria-label="Unit price"
                    className="w-24"
                    type="number"
                    step={0.01}
                    value={row.unitPrice.toString()}
                    onChange={(e) => update(index, { unitPrice: Decimal.from(e.target.value || 0) })}
                  />
                  <select aria-label="Payment" className={selectClass} value={row.payment} onChange={(e) => update(index, { payment: e.target.value as 'card' | 'cash' })}>
                    <option value="card">Card</option>
                    <option value="cash">Cash</option>
                  </select>
                </div>
              </div>
            );
          })}
          <div className="text-xs text-muted-foreground">
            {[...totals].map(([key, total]) => {
              const [payment, currency] = key.split('\u0000');
              return <div key={key}>{`${payment} ${merchMoney(total, currency)}`}</div>;
            })}
          </div>
          {step === 'importing' ? <p>Importing sales + decrementing stock…</p> : null}
          <Button className="justify-self-end" disabled={step === 'importing' || kept.length === 0 || unmatched > 0} onClick={() => void runImport()}>
            {label}
          </Button>
        </div>
      ) : null}
    </MerchDialog>
  );
}
