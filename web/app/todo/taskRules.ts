// The to-do list's rules, apart from React: which tab a to-do belongs to, how the due badge reads,
// which tours the user may attach to-dos to, the automatic clean-up and template application.
import type { ShowDay, Task, TaskDraft, TaskTemplateItem, TourOption } from './taskTypes';

export const AUTO_CLEAR_AFTER_MS = 504 * 60 * 60 * 1000;

const CALENDAR_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The device's local calendar day as "yyyy-MM-dd". */
export function localDayKey(now: Date): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/**
 * A calendar day moved by whole days. Works on the calendar itself (through UTC, which has no summer
 * time), so the answer never slips by a day across a clock change or in any time zone.
 */
export function addCalendarDays(day: string, days: number): string | null {
  const match = CALENDAR_DAY.exec(day);
  if (!match) return null;
  const moved = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]) + days));
  return moved.toISOString().slice(0, 10);
}

export const isOpen = (task: Task) => !task.completed_at;

/** A to-do is its creator's alone. */
export function ownTasks(tasks: Task[], userId: string): Task[] {
  return tasks.filter((task) => task.created_by === userId);
}

export type DueTone = 'overdue' | 'today' | 'upcoming';

export function dueTone(dueDate: string | null | undefined, today: string): DueTone | null {
  if (!dueDate) return null;
  if (dueDate < today) return 'overdue';
  return dueDate === today ? 'today' : 'upcoming';
}

export interface TaskTabs {
  all: Task[];
  today: Task[];
  done: Task[];
}

/** Open to-dos keep the list's order; "Today" holds those due today or earlier; done ones newest first. */
export function splitTasks(tasks: Task[], today: string): TaskTabs {
  const open = tasks.filter(isOpen);
  return {
    all: open,
    today: open.filter((task) => !!task.due_date && task.due_date <= today),
    done: tasks.filter((task) => !isOpen(task)).sort((a, b) => String(b.completed_at).localeCompare(String(a.completed_at))),
  };
}

export interface TaskGroup {
  key: string;
  title: string;
  tasks: Task[];
}

/** Open to-dos by tour name; "No tour" last; a tour the user cannot see reads "Unknown tour". */
export function groupByTour(openTasks: Task[], tours: TourOption[]): TaskGroup[] {
  const names = new Map(tours.map((tour) => [tour.id, tour.name || 'Untitled tour']));
  const groups = new Map<string, TaskGroup>();
  for (const task of openTasks) {
    const key = task.tour_id ?? '';
    const title = !task.tour_id ? 'No tour' : (names.get(task.tour_id) ?? 'Unknown tour');
    const group = groups.get(key) ?? { key, title, tasks: [] };
    group.tasks.push(task);
    groups.set(key, group);
  }
  const noTour = groups.get('');
  groups.delete('');
  const named = [...groups.values()].sort((a, b) => a.title.localeCompare(b.title));
  return noTour ? [...named, noTour] : named;
}

const normalised = (value: unknown) => (typeof value === 'string' ? value.trim().toLowerCase() : '');

/** The tours of the user's artists (owned or by membership) and of the user's tour memberships. */
export function toursOffered(
  email: string | null | undefined,
  artists: Array<{ id: string; owner_email?: unknown }>,
  artistMemberships: Array<{ artist_id?: unknown }>,
  tourMemberships: Array<{ tour_id?: unknown }>,
  tours: TourOption[],
): TourOption[] {
  const me = normalised(email);
  const artistIds = new Set(artistMemberships.map((row) => row.artist_id).filter((id): id is string => typeof id === 'string'));
  for (const artist of artists) if (me && normalised(artist.owner_email) === me) artistIds.add(artist.id);
  const tourIds = new Set(tourMemberships.map((row) => row.tour_id));
  return tours.filter(
    (tour) => tour.status !== 'deleted' && !tour.deleted_at && ((!!tour.artist_id && artistIds.has(tour.artist_id)) || tourIds.has(tour.id)),
  );
}

/** The select's groups: by artist name, sorted; tours without one under "Other", last. */
export function tourSelectGroups(tours: TourOption[]): Array<{ label: string; tours: TourOption[] }> {
  const groups = new Map<string, TourOption[]>();
  for (const tour of tours) {
    const label = tour.artist_name || '';
    groups.set(label, [...(groups.get(label) ?? []), tour]);
  }
  const byName = (a: TourOption, b: TourOption) => String(a.name ?? '').localeCompare(String(b.name ?? ''));
  const named = [...groups.entries()]
    .filter(([label]) => label !== '')
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([label, list]) => ({ label, tours: list.sort(byName) }));
  const other = groups.get('');
  return other ? [...named, { label: 'Other', tours: other.sort(byName) }] : named;
}

/** Completed more than 21 days before `now`. */
export function expiredTasks(tasks: Task[], now: number): Task[] {
  return tasks.filter((task) => {
    if (!task.completed_at) return false;
    const completed = Date.parse(task.completed_at);
    return Number.isFinite(completed) && now - completed > AUTO_CLEAR_AFTER_MS;
  });
}

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;

export function clearAllQuestion(count: number): string {
  return `Permanently delete ${plural(count, 'completed task')}?`;
}

export function templateResultMessage(created: number, tourName: string | null | undefined): string {
  if (created === 0) return 'No new tasks to add — they may already exist.';
  return `Added ${plural(created, 'task')} to ${tourName || 'this tour'}.`;
}

const taskKey = (title: string, dueDate: string | null | undefined) => `${title.toLowerCase()}|${dueDate ?? ''}`;

/**
 * One to-do per template item and show day, dated relative to the show; a to-do already open on the
 * tour with the same title and due day is not made again, nor twice within one application.
 */
export function planTemplateTasks(
  items: TaskTemplateItem[],
  showDays: ShowDay[],
  tourTasks: Task[],
  target: { tourId: string; artistId: string | null; userId: string },
): TaskDraft[] {
  if (items.length === 0 || showDays.length === 0) return [];
  const keys = new Set(tourTasks.filter(isOpen).map((task) => taskKey(task.title, task.due_date)));
  const drafts: TaskDraft[] = [];
  for (const day of showDays) {
    if (!day.date) continue;
    for (const item of items) {
      const dueDate = addCalendarDays(day.date.slice(0, 10), item.days_offset ?? 0);
      if (!dueDate) continue;
      const key = taskKey(item.title, dueDate);
      if (keys.has(key)) continue;
      keys.add(key);
      drafts.push({
        title: item.title,
        notes: item.notes ?? null,
        due_date: dueDate,
        tour_id: target.tourId,
        artist_id: target.artistId,
        created_by: target.userId,
      });
    }
  }
  return drafts;
}

export interface TaskForm {
  title: string;
  notes: string;
  dueDate: string;
  tourId: string | null;
}

/** The fields the add form and the inline edit share; none while the title is blank. */
function formFields(form: TaskForm): Pick<Task, 'title' | 'notes' | 'due_date' | 'tour_id'> | null {
  const title = form.title.trim();
  if (!title) return null;
  return { title, notes: form.notes.trim() || null, due_date: form.dueDate || null, tour_id: form.tourId };
}

/** A new to-do from the add form; it carries the page's show date only while filed under the page's tour. */
export function draftFromForm(form: TaskForm, page: { tourId?: string; tourDateId?: string; artistId?: string }, userId: string): TaskDraft | null {
  const fields = formFields(form);
  if (!fields) return null;
  return {
    ...fields,
    tour_date_id: form.tourId && form.tourId === page.tourId ? (page.tourDateId ?? null) : null,
    artist_id: page.artistId ?? null,
    created_by: userId,
  };
}

/** The changes of an inline edit; the show date stays only while the tour is unchanged. */
export function editChanges(task: Task, form: TaskForm): Partial<Task> | null {
  const fields = formFields(form);
  if (!fields) return null;
  return {
    ...fields,
    tour_date_id: form.tourId === (task.tour_id ?? null) ? (task.tour_date_id ?? null) : null,
  };
}
