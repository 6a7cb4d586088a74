// The six money figures under the tour detail page's header.
import { negativeClass, positiveClass } from '../../budget/editors/fieldStyles';
import type { FinanceFigures } from './financeFigures';
import { financeTiles } from './financeFigures';

export function FinanceTiles({ figures }: { figures: FinanceFigures }) {
  return (
    <div className="mt-4 grid grid-cols-2 gap-3 md:grid-cols-3 lg:grid-cols-6" data-testid="finance-tiles">
      {financeTiles(figures).map((tile) => (
        <div key={tile.label} className="rounded-2xl border border-border bg-surface p-4">
          <p className="text-xs text-muted-foreground">{tile.label}</p>
          <p className={`mt-1 text-lg font-bold ${tile.tone === 'bad' ? negativeClass : tile.tone === 'good' ? positiveClass : 'text-foreground'}`}>{tile.value}</p>
        </div>
      ))}
    </div>
  );
}
