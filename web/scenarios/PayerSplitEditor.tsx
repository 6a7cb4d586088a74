// "Paid by": who pays a line or an expense. The button shows the current split; its dialog edits the rows
// (band, a funding source, the promoter), who paid each first, and saves the list (or null for the band).
import { Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import { Input } from '../foundation/ui/input';
import { selectClass } from '../budget/editors/fieldStyles';
import { formatAmount, type DecimalInput } from '../budget/money';
import type { FundingSourceRecord } from '../budget/model/records';
import { newPayerRow, rowsOfAllocations, savedSplit, splitButtonText, splitFooter, splitRemainder, type PayerRow, type StoredPart } from './payerSplitRows';

export interface PayerSplitEditorProps {
  lineAmount: DecimalInput | null | undefined;
  allocations: unknown;
  fundingSources: readonly FundingSourceRecord[];
  onSave(parts: StoredPart[] | null): Promise<void> | void;
  /** Without it the button only shows the split. */
  canEdit?: boolean;
}

const PAYER_LABELS: Record<string, string> = { band: 'Band', funding: 'Funding', promoter: 'Promoter' };
const UPFRONT = [
  ['', '— (not reimbursement)'],
  ['band', 'Band'],
  ['individual', 'Individual'],
  ['promoter', 'Promoter'],
  ['other', 'Other'],
] as const;

export function PayerSplitEditor({ lineAmount, allocations, fundingSources, onSave, canEdit = true }: PayerSplitEditorProps) {
  const [open, setOpen] = useState(false);
  const [rows, setRows] = useState<PayerRow[]>([]);
  const [saving, setSaving] = useState(false);
  const button = splitButtonText(allocations, lineAmount);
  const total = '£' + formatAmount(lineAmount ?? 0);
  const footer = splitFooter(rows, lineAmount);
  const remainder = splitRemainder(lineAmount, rows);
  const change = (index: number, changes: Partial<PayerRow>) => setRows((all) => all.map((r, i) => (i === index ? { ...r, ...changes } : r)));
  const add = (payer: string) => setRows((all) => [...all, newPayerRow(payer, lineAmount, all, fundingSources[0]?.id ?? '')]);
  const save = async (parts: StoredPart[] | null) => {
    setSaving(true);
    try {
      await onSave(parts);
      setOpen(false);
    } finally {
      setSaving(false);
    }
  };

  return (
    <>
      <button
        type="button"
        title="Edit who paid for this line"
        data-testid="paid-by-button"
        disabled={!canEdit}
        onClick={() => {
          setRows(rowsOfAllocations(allocations));
          setOpen(true);
        }}
        className={`rounded px-1.5 py-0.5 text-xs ${button.marked ? 'bg-primary/15 font-medium text-primary' : 'text-muted-foreground'} ${canEdit ? 'hover:underline' : 'cursor-default'}`}
      >
        {button.text}
      </button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent className="max-h-[90vh] max-w-2xl overflow-y-auto" data-testid="paid-by-dialog">
          <DialogHeader>
            <DialogTitle>Paid by</DialogTitle>
            <DialogDescription>
              Line total: {total} · split across payers as you like. Leaving a row at "Band" is the same as no split.
            </DialogDescription>
          </DialogHeader>
          {rows.length === 0 ? <p className="text-sm text-muted-foreground">No split set — this line is entirely paid by the band.</p> : null}
          <div className="space-y-2">
            {rows.map((row, index) => (
              <div key={index} className="space-y-2 rounded-md border border-border p-2" data-testid="paid-by-row">
                <div className="grid grid-cols-[7.5rem_minmax(0,1fr)_7rem_auto] items-center gap-2">
                  <select
                    aria-label="Payer"
                    className={selectClass}
                    value={row.payer}
                    onChange={(e) => change(index, { payer: e.target.value, ...(e.target.value !== 'funding' ? { funding_source_id: '' } : {}) })}
                  >
                    {Object.entries(PAYER_LABELS).map(([value, label]) => (
                      <option key={value} value={value}>
                        {label}
                      </option>
                    ))}
                  </select>
                  <div className="min-w-0 flex-1 text-sm text-muted-foreground">
                    <PayerDetail row={row} fundingSources={fundingSources} onSource={(id) => change(index, { funding_source_id: id })} />
                  </div>
                  <Input aria-label="Amount" type="number" step="0.01" value={row.amount} onChange={(e) => change(index, { amount: e.target.value })} />
                  <Button type="button" size="icon" variant="ghost" aria-label="Remove" onClick={() => setRows((all) => all.filter((_, i) => i !== index))}>
                    <Trash2 className="h-4 w-4" />
                  </Button>
                </div>
                {row.payer !== 'band' ? (
                  <div className="grid grid-cols-2 items-center gap-2">
                    <select aria-label="Paid upfront by…" className={selectClass} value={row.paid_upfront_by} onChange={(e) => change(index, { paid_upfront_by: e.target.value })}>
                      {UPFRONT.map(([value, label]) => (
                        <option key={value} value={value}>
                          {value === '' ? label : `Paid upfront by ${label}`}
                        </option>
                      ))}
                    </select>
                    {row.paid_upfront_by === 'individual' || row.paid_upfront_by === 'other' ? (
                      <Input
                        aria-label="Paid upfront by name"
                        placeholder="e.g. Sam"
                        value={row.paid_upfront_by_name}
                        onChange={(e) => change(index, { paid_upfront_by_name: e.target.value })}
                      />
                    ) : null}
                  </div>
                ) : null}
              </div>
            ))}
          </div>
          <div className="flex flex-wrap gap-2">
            {(['funding', 'promoter', 'band'] as const).map((payer) => (
              <Button key={payer} type="button" size="sm" variant="outline" onClick={() => add(payer)}>
                <Plus className="h-4 w-4" /> {PAYER_LABELS[payer]}
              </Button>
            ))}
            {remainder.isPositive() && rows.length > 0 ? (
              <Button type="button" size="sm" variant="ghost" onClick={() => add('band')}>
                Allocate remainder (£{remainder.toFixed(2)}) to Band
              </Button>
            ) : null}
          </div>
          <div className="flex flex-wrap justify-between gap-2 text-sm" data-testid="paid-by-footer">
            <span>{footer.allocated}</span>
            {footer.mismatch ? <span className="font-medium text-amber-400 light:text-amber-700">{footer.mismatch}</span> : null}
          </div>
          <DialogFooter>
            <Button type="button" variant="ghost" disabled={saving} onClick={() => void save(null)}>
              Reset to Band
            </Button>
            <Button type="button" variant="outline" onClick={() => setOpen(false)}>
              Cancel
            </Button>
            <Button type="button" disabled={saving} onClick={() => void save(savedSplit(rows, lineAmount, allocations))}>
              Save
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}

function PayerDetail({ row, fundingSources, onSource }: { row: PayerRow; fundingSources: readonly FundingSourceRecord[]; onSource(id: string): void }) {
  if (row.payer === 'promoter') return <>Covered by the promoter</>;
  if (row.payer !== 'funding') return <>Paid from band funds</>;
  if (fundingSources.length === 0) return <>No funding sources yet — add one in the Summary tab.</>;
  const missing = row.funding_source_id !== '' && !fundingSources.some((s) => s.id === row.funding_source_id);
  return (
    <select aria-label="Funding source" className={selectClass} value={missing ? '__missing' : row.funding_source_id} onChange={(e) => onSource(e.target.value === '__missing' ? '' : e.target.value)}>
      <option value="">Funding source…</option>
      {missing ? <option value="__missing">Original source deleted — pick another</option> : null}
      {fundingSources.map((s) => (
        <option key={s.id} value={s.id}>
          {s.name}
        </option>
      ))}
    </select>
  );
}
