// The travel plans panel's filters, day groups and figures.
import { format } from 'date-fns';
import { parseLocalDate } from '../../foundation/dateUtils';

export const TRAVEL_METHODS = [
  { value: 'flight', label: 'Flight' },
  { value: 'train', label: 'Train' },
  { value: 'boat', label: 'Boat' },
  { value: 'other', label: 'Other' },
] as const;

export interface PlanLike {
  id: string;
  crew_name?: string | null;
  travel_method?: string | null;
  departs_at?: string | null;
}

export interface PlanFilters {
  traveller: string;
  method: string;
  day: string;
}

export const NO_FILTERS: PlanFilters = { traveller: '', method: '', day: '' };

export const dayOf = (plan: PlanLike) => (plan.departs_at ?? '').slice(0, 10);
const timeOf = (plan: PlanLike) => (plan.departs_at ?? '').slice(11, 16);

export function travellers(plans: readonly PlanLike[]): string[] {
  return [...new Set(plans.map((plan) => plan.crew_name?.trim() ?? '').filter(Boolean))].sort((a, b) => a.localeCompare(b));
}

export function filterPlans<P extends PlanLike>(plans: readonly P[], filters: PlanFilters): P[] {
  return plans.filter(
    (plan) =>
      (!filters.traveller || plan.crew_name === filters.traveller) &&
      (!filters.method || (plan.travel_method ?? 'flight') === filters.method) &&
      (!filters.day || (plan.departs_at ?? '').startsWith(filters.day)),
  );
}

/** Plans grouped by the day they depart, days ascending, plans by departure time. */
export function groupByDay<P extends PlanLike>(plans: readonly P[]): Array<{ day: string; plans: P[] }> {
  const groups = new Map<string, P[]>();
  for (const plan of plans) {
    const list = groups.get(dayOf(plan)) ?? [];
    list.push(plan);
    groups.set(dayOf(plan), list);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([day, list]) => ({ day, plans: list.sort((a, b) => timeOf(a).localeCompare(timeOf(b))) }));
}

export function planFigures(plans: readonly PlanLike[]): { flights: number; trains: number; travelers: number; dates: string } {
  const days = [...new Set(plans.map(dayOf).filter(Boolean))].sort();
  const short = (day: string) => format(parseLocalDate(day) ?? new Date(NaN), 'MMM d');
  return {
    flights: plans.filter((plan) => (plan.travel_method ?? 'flight') === 'flight').length,
    trains: plans.filter((plan) => plan.travel_method === 'train').length,
    travelers: travellers(plans).length,
    dates: days.length === 0 ? 'No dates' : days.length === 1 ? short(days[0]) : short(days[0]) + ' - ' + short(days[days.length - 1]),
  };
}

/** "Monday, June 1, 2026" for a day text. */
export function longDay(day: string): string {
  const date = parseLocalDate(day);
  return date && !Number.isNaN(date.getTime()) ? format(date, 'EEEE, MMMM d, yyyy') : day;
}

/** "Jun 1, 23:30" for a local date-time text, "-" when empty. */
export function shortDateTime(value: string | null | undefined): string {
  if (!value) return '-';
  const date = new Date(value.length === 16 ? value + ':00' : value);
  return Number.isNaN(date.getTime()) ? value : format(date, 'MMM d, HH:mm');
}
