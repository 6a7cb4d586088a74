import { tourSelectGroups } from './taskRules';
import type { TourOption } from './taskTypes';

const NO_TOUR = '';

/** "No tour" and the user's tours grouped by artist. */
export function TourSelect({ id, tours, value, onChange }: { id: string; tours: TourOption[]; value: string | null; onChange: (tourId: string | null) => void }) {
  return (
    <select
      id={id}
      className="h-9 w-full rounded-lg border border-border bg-input px-2 text-sm text-foreground"
      value={value ?? NO_TOUR}
      onChange={(event) => onChange(event.target.value === NO_TOUR ? null : event.target.value)}
    >
      <option value={NO_TOUR}>No tour</option>
      {tourSelectGroups(tours).map((group) => (
        <optgroup key={group.label} label={group.label}>
          {group.tours.map((tour) => (
            <option key={tour.id} value={tour.id}>
              {tour.name || 'Untitled tour'}
            </option>
          ))}
        </optgroup>
      ))}
    </select>
  );
}
