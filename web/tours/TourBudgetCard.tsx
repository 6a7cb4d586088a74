import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { formatDateSafe } from '../app/dateUtils';
import { pagePath } from '../app/navigation/pagePath';
import { daysRemaining } from './list/tourDisplay';
import { TourStatusControl } from './list/TourStatusControl';
import { tourStatus, type TourLike } from './rules/tourStatus';

export interface TourBudgetCardProps {
  tour: TourLike;
  /** Profile role "admin": picks the status and sees the module button. */
  isAdmin: boolean;
  onStatusChange(status: string): void;
  /** The "Enable Modules" control drawn under the card (admins only). */
  moduleButton?: ReactNode;
  /** Drawn dimmed (previous tours). */
  dimmed?: boolean;
}

/**
 * One tour of the budgeting list. The money figures (projected and live results, income, spent) and the
 * scenario picker come with the budget model; until then the card shows the tour and its status only.
 */
export function TourBudgetCard({ tour, isAdmin, onStatusChange, moduleButton, dimmed }: TourBudgetCardProps) {
  const remaining = tourStatus(tour) === 'active' ? daysRemaining(tour.end_date) : null;
  return (
    <div className={dimmed ? 'opacity-60' : undefined} data-testid="tour-card">
      <div className="relative rounded-2xl border border-border bg-surface p-4 transition-colors hover:bg-surface-raised">
        <Link to={`${pagePath('TourDetail')}?id=${encodeURIComponent(tour.id)}`} className="absolute inset-0 rounded-2xl" aria-label={`Open ${tour.name ?? 'tour'}`} />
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
          <div className="relative z-10">
            <TourStatusControl tour={tour} editable={isAdmin} onChange={onStatusChange} />
          </div>
        </div>
      </div>
      {isAdmin && moduleButton ? <div className="mt-2">{moduleButton}</div> : null}
    </div>
  );
}
