// Small pieces the wizard's steps share: a labelled field, a section box, a line of a breakdown, and money
// as the calculator shows it ("£1,440.00").
import type { ReactNode } from 'react';
import { Label } from '../../foundation/ui/label';
import { formatAmount, type Decimal } from '../../budget/money';

export function OfferField({ id, label, hint, children, className }: { id: string; label: string; hint?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <div className={`flex flex-col gap-1.5 ${className ?? ''}`}>
      <Label htmlFor={id}>{label}</Label>
      {children}
      {hint ? <p className="text-xs text-muted-foreground">{hint}</p> : null}
    </div>
  );
}

export function OfferSection({ title, subtitle, children, testId }: { title: string; subtitle?: string; children: ReactNode; testId?: string }) {
  return (
    <section className="space-y-3 rounded-xl border border-border bg-surface-raised p-4" data-testid={testId}>
      <div>
        <h3 className="font-semibold text-foreground">{title}</h3>
        {subtitle ? <p className="text-sm text-muted-foreground">{subtitle}</p> : null}
      </div>
      {children}
    </section>
  );
}

export function FigureLine({ label, value, strong, tone, testId }: { label: ReactNode; value: ReactNode; strong?: boolean; tone?: 'good' | 'bad'; testId?: string }) {
  const toneClass = tone === 'good' ? 'text-emerald-400 light:text-emerald-600' : tone === 'bad' ? 'text-red-400 light:text-red-600' : '';
  return (
    <div className={`flex items-baseline justify-between gap-4 text-sm ${strong ? 'font-semibold' : ''}`} data-testid={testId}>
      <span className={strong ? 'text-foreground' : 'text-muted-foreground'}>{label}</span>
      <span className={`tabular-nums ${toneClass}`}>{value}</span>
    </div>
  );
}

/** "£1,440.00": pounds with two decimals. */
export function pounds(value: Decimal): string {
  return '£' + formatAmount(value);
}
