import { PICKABLE_STATUSES, statusLabel, tourStatus, type TourLike } from '../rules/tourStatus';

const BADGE_CLASS = 'inline-flex items-center rounded-full border border-border bg-surface-raised px-2 py-0.5 text-xs font-medium text-foreground';

/** The status as a picker for those who may change it, else as a badge. */
export function TourStatusControl({ tour, editable, onChange }: { tour: TourLike; editable: boolean; onChange(status: string): void }) {
  const status = tourStatus(tour);
  if (!editable) return <span className={BADGE_CLASS}>{statusLabel(status)}</span>;
  return (
    <select
      aria-label={`Status of ${tour.name ?? 'tour'}`}
      value={status}
      onClick={(event) => event.stopPropagation()}
      onChange={(event) => onChange(event.target.value)}
      className="rounded-md border border-border bg-surface px-2 py-1 text-xs text-foreground"
    >
      {PICKABLE_STATUSES.map((entry) => (
        <option key={entry.value} value={entry.value}>
          {entry.label}
        </option>
      ))}
    </select>
  );
}
