// "View Receipts": the tour's receipts in category folders, each opened in the receipt viewer.
import { useState } from 'react';
import { formatDateSafe } from '../../foundation/dateUtils';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { formatAmount, sumDecimals, toDecimal } from '../../budget/money';
import type { ExpenseRecord } from '../../budget/model/records';
import { expenseDay } from '../../road/expenses/expenseLog';
import { receiptCount, receiptGroups } from '../../road/gallery/receiptGroups';
import { ReceiptViewer } from '../../road/receipts/ReceiptViewer';

export function ReceiptsDialog({ expenses, open, onOpenChange }: { expenses: readonly ExpenseRecord[]; open: boolean; onOpenChange(open: boolean): void }) {
  const groups = receiptGroups(expenses);
  const total = groups.reduce((count, g) => count + g.receipts.length, 0);
  const [chosen, setChosen] = useState<string | null>(null);
  const [viewing, setViewing] = useState<string | null>(null);
  const group = groups.find((g) => g.key === chosen);
  const pounds = (rows: readonly ExpenseRecord[]) => formatAmount(sumDecimals(rows.map((e) => toDecimal(e.amount))));
  return (
    <>
      <Dialog open={open} onOpenChange={onOpenChange}>
        <DialogContent className="max-w-2xl">
          <DialogHeader>
            <DialogTitle>{`Receipts & Invoices (${total} total)`}</DialogTitle>
          </DialogHeader>
          {total === 0 && <p className="py-8 text-center text-muted-foreground">No receipts uploaded yet</p>}
          {!group && (
            <div className="grid gap-3 sm:grid-cols-2">
              {groups.map((g) => (
                <button key={g.key} type="button" className="rounded-xl border border-border bg-surface p-4 text-left hover:border-primary" onClick={() => setChosen(g.key)}>
                  <p className="font-semibold text-foreground">{g.label}</p>
                  <p className="text-sm text-muted-foreground">{receiptCount(g.receipts.length)}</p>
                  <p className="text-sm text-foreground">Total: £{pounds(g.receipts)}</p>
                </button>
              ))}
            </div>
          )}
          {group && (
            <div className="space-y-3">
              <Button variant="ghost" size="sm" onClick={() => setChosen(null)}>
                ← Back to categories
              </Button>
              <h3 className="font-semibold text-foreground">{`${group.label} (${group.receipts.length})`}</h3>
              <ul className="space-y-2">
                {group.receipts.map((e) => (
                  <li key={e.id} className="flex items-center justify-between gap-3 rounded-lg border border-border p-3">
                    <div className="min-w-0">
                      <p className="truncate font-medium text-foreground">{e.description || 'No description'}</p>
                      <p className="text-xs text-muted-foreground">
                        {formatDateSafe(expenseDay(e))} • £{formatAmount(toDecimal(e.amount))}
                      </p>
                      {e.location && <p className="text-xs text-muted-foreground">{e.location}</p>}
                    </div>
                    <Button size="sm" variant="secondary" onClick={() => {
                        setViewing(e.receipt_url ?? null);
                        onOpenChange(false);
                      }}>
                      View Receipt
                    </Button>
                  </li>
                ))}
              </ul>
            </div>
          )}
        </DialogContent>
      </Dialog>
      {viewing && <ReceiptViewer address={viewing} onClose={() => setViewing(null)} />}
    </>
  );
}
