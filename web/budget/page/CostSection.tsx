// One collapsible section of a cost tab: its label (custom ones badged), budgeted, actual and variance.
import { Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { pounds } from '../model/display';
import type { CategoryFigures } from '../model/totals';
import { Variance } from '../editors/LineRow';

interface Props {
  label: string;
  figures: CategoryFigures;
  custom?: boolean;
  onDelete?: () => void;
  children: ReactNode;
}

export function CostSection({ label, figures, custom, onDelete, children }: Props) {
  return (
    <details className="group rounded-xl border border-border bg-surface" open data-testid="cost-section">
      <summary className="flex cursor-pointer list-none flex-wrap items-center gap-3 px-4 py-3">
        <span className="font-semibold">{label}</span>
        {custom ? <span className="rounded-full bg-primary/15 px-2 py-0.5 text-xs text-primary">Custom</span> : null}
        <span className="ml-auto flex flex-wrap gap-4 text-sm text-muted-foreground">
          <span>Budgeted: {pounds(figures.budgeted)}</span>
          <span>Actual: {pounds(figures.actual)}</span>
          <span>
            <Variance budgeted={figures.budgeted.toString()} actual={figures.actual.toString()} />
          </span>
        </span>
        {onDelete ? (
          <button
            type="button"
            title="Delete custom category"
            className="text-muted-foreground hover:text-foreground"
            onClick={(e) => {
              e.preventDefault();
              onDelete();
            }}
          >
            <Trash2 className="h-4 w-4" />
          </button>
        ) : null}
      </summary>
      <div className="border-t border-border px-4 py-3">{children}</div>
    </details>
  );
}
