// Importing items from a stock spreadsheet: pick a CSV, see the mapped columns and the items it makes, create them.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { FileDropZone } from '../../foundation/ui/FileDropZone';
import { toast } from '../../app/toast/toastStore';
import { merchSymbol } from '../logic/currencies';
import { groupImportRows, headerRoles, importStockRows, lastPricePerKey, parseMerchCsv, type ImportGroup } from '../logic/merchCsv';
import { plural } from '../logic/stock';
import { entities, errorText, newId } from '../merchData';
import { MerchDialog } from '../shared/MerchDialog';

export function MerchImport({ tourId, artistId, onClose, onSaved }: { tourId: string; artistId: string | null; onClose: () => void; onSaved: () => void }) {
  const [groups, setGroups] = useState<ImportGroup[] | null>(null);
  const [mapped, setMapped] = useState<Array<[string, string]>>([]);
  const [noName, setNoName] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  async function read(file: File | undefined) {
    if (!file) return;
    setError(null);
    let text: string;
    try {
      text = await file.text();
    } catch {
      return setError('Could not read the file — is it a plain .csv?');
    }
    try {
      const rows = parseMerchCsv(text);
      const found = groupImportRows(rows);
      const roles = headerRoles(rows[0]);
      setMapped([...roles].map(([role, column]) => [role, rows[0][column]]));
      setNoName(!roles.has('name'));
      setGroups(found);
    } catch (failure) {
      setGroups(null);
      setError(errorText(failure));
    }
  }

  async function run() {
    if (!groups) return;
    setBusy(true);
    try {
      for (const group of groups) {
        const itemId = newId();
        await entities.MerchItem.create({ id: itemId, tour_id: tourId, artist_id: artistId, name: group.name, variants: group.variants });
        for (const price of lastPricePerKey(group.prices)) {
          await entities.MerchPrice.create({ id: newId(), item_id: itemId, variant: price.variant, currency: price.currency, amount: price.amount.toNumber() });
        }
        for (const row of importStockRows(group)) {
          await entities.MerchStock.create({ id: newId(), tour_id: tourId, item_id: itemId, variant: row.variant, starting_quantity: row.quantity, quantity_on_hand: row.quantity });
        }
      }
      onSaved();
      toast({ title: `Imported ${plural(groups.length, 'item')}` });
      onClose();
    } catch (failure) {
      onSaved();
      toast({ title: 'Import failed', description: errorText(failure), variant: 'destructive' });
    } finally {
      setBusy(false);
    }
  }

  return (
    <MerchDialog title="Import from spreadsheet" onClose={onClose} wide>
      <div className="grid gap-3 text-sm">
        <p>Upload a .csv export of your existing stock sheet. We&apos;ll auto-detect common columns.</p>
        <FileDropZone label="Spreadsheet file" accept=".csv,text/csv" onFiles={(files) => void read(files[0])}>
          {() => (
            <>
              <span className="font-medium">Choose a .csv file</span>
              <span className="text-xs text-muted-foreground">or drop one in</span>
            </>
          )}
        </FileDropZone>
        <div className="text-xs text-muted-foreground">
          Expected columns (any order, case-insensitive): Name — item name (required), Variant — size/colour/edition (optional), GBP, EUR, USD, CHF, JPY,
          Stock — starting quantity (optional). One row per (item, variant): e.g. four rows for a Tee with S/M/L/XL. Items without variants get a single
          row with Variant blank.
        </div>
        {error ? <p className="text-destructive">{error}</p> : null}
        {mapped.length > 0 ? (
          <p>
            Mapped columns: {mapped.map(([role, header]) => `${role} → ${header}`).join(', ')}
          </p>
        ) : null}
        {noName ? <p className="text-destructive">No Name column detected — rename a column to &quot;Name&quot; and re-upload</p> : null}
        {groups && groups.length > 0 ? (
          <div className="grid gap-1">
            <p className="font-medium">Preview: {plural(groups.length, 'item')} will be created</p>
            {groups.map((group) => (
              <div key={group.name} className="rounded-md border border-border p-2">
                <span className="font-medium">{group.name}</span>
                {group.variants.length ? ` [${group.variants.join(', ')}]` : ''}
                {' · '}
                {[...new Set(group.prices.filter((p) => !p.variant || group.variants.length > 0).map((p) => `${merchSymbol(p.currency)}${p.amount.toFixed(2)}`))].join(' · ')}
                {' · stock '}
                {importStockRows(group).reduce((sum, row) => sum + row.quantity, 0)}
              </div>
            ))}
            <Button className="justify-self-end" disabled={busy} onClick={() => void run()}>
              {busy ? ' Importing…' : `Import ${plural(groups.length, 'item')}`}
            </Button>
          </div>
        ) : null}
      </div>
    </MerchDialog>
  );
}
