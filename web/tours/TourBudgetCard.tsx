import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { formatDateSafe } from '../foundation/dateUtils';
import { pagePath } from '../app/navigation/pagePath';
import { type Decimal, formatCurrency } from '../budget/money';
import type { CardTourFields } from './budgetCard/cardFigures';
import { useTourCardFigures } from './budgetCard/useTourCardFigures';
import { daysRemaining } from './list/tourDisplay';
import { TourStatusControl } from './list/TourStatusControl';
import { tourStatus, type TourLike } from './rules/tourStatus';

export interface TourBudgetCardProps {
  tour: TourLike & CardTourFields & { management_commission_percent?: number | null };
  /** Profile role "admin": picks the status and sees the module button. */
  isAdmin: boolean;
  onStatusChange(status: string): void;
  /** The "Enable Modules" control drawn under the card (admins only). */
  moduleButton?: ReactNode;
  /** Drawn dimmed (previous tours). */
  dimmed?: boolean;
}

const DEFAULT_CHOICE = '';

/** "Projected Profit" / "Live Loss" and the amount, green when not negative, red when negative. */
function ResultFigure({ label, value }: { label: string; value: Decimal }) {
  const negative = value.isNegative();
  return (
    <div className="min-w-0">
      <p className="text-xs text-muted-foreground">
        {label} {negative ? 'Loss' : 'Profit'}
      </p>
      <p className={`truncate text-lg font-semibold ${negative ? 'text-red-500' : 'text-green-500'}`}>{formatCurrency(value.abs().roundCents(), 'GBP')}</p>
    </div>
  );
}

/**
 * One tour of the budgeting list with the money of the scenario chosen on it ("Default Budget" unless another
 * is picked): projected and live result, income and spent. The whole card opens the tour's page, on the
 * chosen scenario.
 */
export function TourBudgetCard({ tour, isAdmin, onStatusChange, moduleButton, dimmed }: TourBudgetCardProps) {
  const remaining = tourStatus(tour) === 'active' ? daysRemaining(tour.end_date) : null;
  const { scenarios, chosen, choose, figures } = useTourCardFigures(tour);
  const href = `${pagePath('TourDetail')}?id=${encodeURIComponent(tour.id)}${chosen ? `&scenario=${encodeURIComponent(chosen.id)}` : ''}`;
  return (
    <div className={dimmed ? 'opacity-60' : undefined} data-testid="tour-card">
      <div className="relative rounded-2xl border border-border bg-surface p-4 transition-colors hover:bg-surface-raised">
        <Link to={href} className="absolute inset-0 rounded-2xl" aria-label={`Open ${tour.name ?? 'tour'}`} />
        <div className="flex items-start justify-between gap-3">
          <div className="min-w-0">
            <h3 className="truncate text-lg font-semibold text-foreground">{tour.name}</h3>
            <p className="truncate text-sm text-muted-foreground">{tour.artist_name}</p>
            {tour.start_date ? (
              <p className="mt-1 text-sm text-muted-foreground">
                {formatDateSafe(tour.start_date, 'MMM d')} - {formatDateSafe(tour.end_date, 'MMM d, yyyy')}
              </p>
            ) : null}
            {remaining !== null ? <p className="mt-1 text-xs font-medium text-primary">{remaining} days remaining</p> : null}
          </div>
          <div className="relative z-10 shrink-0">
            {scenarios.length > 0 ? (
              <select
                aria-label={`Scenario of ${tour.name ?? 'tour'}`}
                value={chosen?.id ?? DEFAULT_CHOICE}
                onClick={(event) => event.stopPropagation()}
                onChange={(event) => choose(event.target.value)}
                className="max-w-40 rounded-md border border-border bg-surface px-2 py-1 text-xs text-foreground"
              >
                <option value={DEFAULT_CHOICE}>Default Budget</option>
                {scenarios.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.name}
                  </option>
                ))}
              </select>
            ) : (
              <TourStatusControl tour={tour} editable={isAdmin} onChange={onStatusChange} />
            )}
          </div>
        </div>
        <div className="mt-4 grid grid-cols-2 gap-3" data-testid="tour-card-figures">
          <ResultFigure label="Projected" value={figures.projected} />
          <ResultFigure label="Live" value={figures.live} />
          <p className="text-sm text-muted-foreground">
            Income <span className="text-foreground">£{figures.incomeShown.toNumber().toLocaleString()}</span>
          </p>
          <p className="text-sm text-muted-foreground">
            Spent <span className="text-foreground">£{figures.spent.toNumber().toLocaleString()}</span>
          </p>
        </div>
      </div>
      {isAdmin && moduleButton ? <div className="mt-2">{moduleButton}</div> : null}
    </div>
  );
}
