// Rebuilding on-hand from the movement log: the rows that differ, and one button that fixes them.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { toast } from '../../app/toast/toastStore';
import { plural, reconcileStock } from '../logic/stock';
import { entities, errorText, merchKeys, readMovements, type MerchItem, type MerchStock } from '../merchData';
import { MerchDialog } from '../shared/MerchDialog';

export function ReconcileStockDialog({ tourId, items, stock, onClose, onSaved }: { tourId: string; items: MerchItem[]; stock: MerchStock[]; onClose: () => void; onSaved: () => void }) {
  const ids = items.map((i) => i.id).sort();
  const movements = useQuery({ queryKey: merchKeys.movements(tourId, ids), queryFn: () => readMovements(ids) });
  const [saving, setSaving] = useState(false);
  if (!movements.data) return <MerchDialog title="Reconcile stock" onClose={onClose}><SpinnerScreen text="Reading movements…" /></MerchDialog>;
  const fixes = reconcileStock(items, stock, movements.data);

  async function apply() {
    setSaving(true);
    try {
      for (const fix of fixes) await entities.MerchStock.update(fix.row.id, { quantity_on_hand: fix.fixed });
      onSaved();
      toast({ title: `Reconciled ${plural(fixes.length, 'stock row')}` });
      onClose();
    } catch (error) {
      toast({ title: 'Could not reconcile stock', description: errorText(error), variant: 'destructive' });
    } finally {
      setSaving(false);
    }
  }

  if (fixes.length === 0)
    return (
      <MerchDialog title="Reconcile stock" onClose={onClose}>
        <div className="grid gap-3 text-sm">
          <p className="font-medium">Stock already matches movements</p>
          <p className="text-muted-foreground">Nothing to reconcile.</p>
          <Button className="justify-self-end" onClick={onClose}>
            Close
          </Button>
        </div>
      </MerchDialog>
    );
  return (
    <MerchDialog title="Reconcile stock" onClose={onClose}>
      <div className="grid gap-3 text-sm">
        <table className="w-full">
          <thead>
            <tr className="text-left text-xs text-muted-foreground">
              <th>Item</th>
              <th>Now</th>
              <th>Fixed</th>
              <th>Δ</th>
            </tr>
          </thead>
          <tbody>
            {fixes.map((fix) => (
              <tr key={fix.row.id}>
                <td>
                  {fix.itemName}
                  {fix.variant ? <div className="text-xs text-muted-foreground">{fix.variant}</div> : null}
                </td>
                <td>{fix.now}</td>
                <td>{fix.fixed}</td>
                <td>{fix.delta > 0 ? `+${fix.delta}` : fix.delta}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p className="rounded-md bg-amber-500/15 p-2 text-xs">This overwrites current on-hand values. Make sure your sales for tonight have been uploaded first.</p>
        <Button className="justify-self-end" disabled={saving} onClick={() => void apply()}>
          Apply {fixes.length} fix{fixes.length === 1 ? '' : 'es'}
        </Button>
      </div>
    </MerchDialog>
  );
}
