// Tonight's net per currency, and the breakdown table behind it.
import { useState } from 'react';
import { Decimal } from '../../budget/money';
import { merchMoney } from '../logic/currencies';
import { deductionsOf, type Settlement } from '../logic/settlement';

export function SettlementSummary({ settlement }: { settlement: Settlement }) {
  if (settlement.netByCurrency.size === 0) return <p className="text-sm text-muted-foreground">No sales yet — upload a card summary or add a sale below.</p>;
  return (
    <div className="flex flex-wrap gap-4" data-testid="settlement-summary">
      {[...settlement.netByCurrency].map(([currency, net]) => {
        const deductions = deductionsOf(settlement, currency);
        return (
          <div key={currency} className="min-w-40 rounded-lg bg-surface-raised p-3">
            <div className="text-xs text-muted-foreground">Net {currency}</div>
            <div className={`text-2xl font-semibold ${net.isNegative() ? 'text-destructive' : ''}`} data-testid={`net-${currency}`}>
              {merchMoney(net, currency)}
            </div>
            {deductions.isPositive() ? (
              <div className="text-xs text-muted-foreground">
                from {merchMoney(settlement.grossByCurrency.get(currency) ?? Decimal.ZERO, currency)} gross · −{merchMoney(deductions, currency)} deductions
              </div>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}

export function SettlementTable({ settlement }: { settlement: Settlement }) {
  const [open, setOpen] = useState(() => localStorage.getItem('merchBreakdownOpen') === 'true');
  const toggle = () => setOpen((was) => (localStorage.setItem('merchBreakdownOpen', String(!was)), !was));
  const cardFees = [...settlement.processorDeductionsByCurrency.values()].some((v) => v.isPositive());
  const get = (map: Map<string, Decimal>, c: string) => map.get(c) ?? Decimal.ZERO;
  return (
    <div className="grid gap-2">
      <button type="button" className="justify-self-start text-sm text-primary hover:underline" onClick={toggle}>
        View breakdown
      </button>
      {open ? (
        settlement.netByCurrency.size === 0 ? (
          <p className="text-sm text-muted-foreground">No sales yet tonight.</p>
        ) : (
          <table className="w-full text-sm" data-testid="settlement-table">
            <thead>
              <tr className="text-left text-xs text-muted-foreground">
                <th>Currency</th>
                <th>Gross</th>
                <th>Venue cut</th>
                <th>Seller fees</th>
                {cardFees ? <th>Card fees</th> : null}
                <th>Net</th>
              </tr>
            </thead>
            <tbody>
              {[...settlement.netByCurrency].map(([c, net]) => (
                <tr key={c}>
                  <td>{c}</td>
                  <td>{merchMoney(get(settlement.grossByCurrency, c), c)}</td>
                  <td>{merchMoney(get(settlement.concessionDeductionsByCurrency, c), c)}</td>
                  <td>{merchMoney(get(settlement.feeDeductionsByCurrency, c), c)}</td>
                  {cardFees ? <td>{merchMoney(get(settlement.processorDeductionsByCurrency, c), c)}</td> : null}
                  <td className={net.isNegative() ? 'text-destructive' : ''}>{merchMoney(net, c)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )
      ) : null}
    </div>
  );
}
