// The day's schedule: items in day-offset and start order, the running item marked by the "now" line, durations,
// personal reminders, and for editors adding, editing and deleting items.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useMemo, useState } from 'react';
import { Button } from '../../app/ui/button';
import { cn } from '../../app/ui/cn';
import { Input } from '../../app/ui/input';
import { Label } from '../../app/ui/label';
import { useConfirm } from '../../app/confirm/useConfirm';
import { RichTextDisplay } from '../../documents/richtext/RichTextDisplay';
import type { DaySheetServices } from '../daySheetServices';
import { isDayRecordVisible } from '../visibility/dayRecordVisibility';
import { VisibilitySelector, type SelectableUser, type VisibilityChange } from '../visibility/VisibilitySelector';
import { NowIndicator } from './NowIndicator';
import { timeZoneCrossZoneStep } from './crossZoneStep';
import { ReminderMenu } from './ReminderMenu';
import { ScheduleItemTypeBadge } from './ScheduleItemTypeBadge';
import { nowIndicatorState } from './nowIndicator';
import { formatDuration, itemDurationMinutes } from './scheduleDuration';
import { DAY_OFFSETS, SCHEDULE_ITEM_TYPES, scheduleItemType } from './scheduleItemTypes';
import { itemTimeText, sortScheduleItems } from './scheduleOrder';
import { useZonedNow } from './useZonedNow';

type Row = Record<string, unknown>;

export interface ScheduleSectionProps {
  services: DaySheetServices;
  tourId: string;
  venueId: string;
  date: string;
  tourName: string;
  venueName: string;
  currentUser: { id: string; role?: unknown };
  allUsers: SelectableUser[];
  userPermission: string | null;
  /** The day's IANA zone; null when the day's place names none (no "now" line then). */
  timeZone: string | null;
}

interface FormState {
  title: string;
  item_type: string;
  start_time: string;
  end_time: string;
  date_offset: string;
  description: string;
  visibility: VisibilityChange;
}

const emptyForm = (): FormState => ({ title: '', item_type: 'general', start_time: '', end_time: '', date_offset: 'day_of', description: '', visibility: { visibility_mode: 'everyone', visible_user_ids: [] } });

export function ScheduleSection({ services, tourId, venueId, date, tourName, venueName, currentUser, allUsers, userPermission, timeZone }: ScheduleSectionProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const key = ['tourvaneSchedule', tourId, venueId];
  const items = useQuery({
    queryKey: key,
    queryFn: () => services.records.TourvaneScheduleItem.filter({ tour_id: tourId, venue_id: venueId }, undefined, 100),
    refetchInterval: 15_000,
    refetchOnMount: 'always',
  });
  const legs = useQuery({
    queryKey: ['tourvaneTravelInfoForSchedule', tourId, venueId],
    queryFn: () => services.records.TourvaneTravelInfo.filter({ tour_id: tourId, venue_id: venueId }, undefined, 50),
    staleTime: 30_000,
  });
  const [form, setForm] = useState<FormState | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  const mayEdit = userPermission === 'admin' || userPermission === 'editor' || currentUser.role === 'admin';

  const visible = useMemo(
    () => sortScheduleItems(((items.data ?? []) as Row[]).filter((item) => isDayRecordVisible(item, currentUser.id, userPermission))),
    [items.data, currentUser.id, userPermission],
  );
  const now = useZonedNow(timeZone);
  const nowState = nowIndicatorState(visible as never, !!timeZone && now.isValid && now.todayISO === date, now.nowMinutes);

  const save = async () => {
    if (!form) return;
    if (form.visibility.visibility_mode === 'selected_users' && form.visibility.visible_user_ids.length === 0) {
      window.alert('Please select at least one user for visibility');
      return;
    }
    const record: Row = {
      tour_id: tourId,
      venue_id: venueId,
      title: form.title.trim(),
      activity: form.title.trim(),
      start_time: form.start_time,
      time: form.start_time,
      description: form.description.trim() || null,
      item_type: form.item_type || 'general',
      date_offset: form.date_offset || 'day_of',
      visibility_mode: form.visibility.visibility_mode,
      visible_user_ids: form.visibility.visible_user_ids,
      ...(form.end_time ? { end_time: form.end_time } : {}),
    };
    if (editingId) await services.records.TourvaneScheduleItem.update(editingId, record);
    else {
      const created = await services.records.TourvaneScheduleItem.create({ id: crypto.randomUUID(), ...record });
      queryClient.setQueryData<Row[]>(key, (list) => (list?.some((item) => item.id === created.id) ? list : [...(list ?? []), created]));
    }
    setForm(null);
    setEditingId(null);
    await queryClient.invalidateQueries({ queryKey: key });
  };

  const remove = async (id: string) => {
    if (!(await confirm({ title: 'Delete Item', message: 'Delete this item?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    await services.records.TourvaneScheduleItem.delete(id);
    await queryClient.invalidateQueries({ queryKey: key });
  };

  const formView = form ? (
    <div data-testid="schedule-form" className="space-y-3 rounded-xl border border-border p-3">
      <div className="space-y-1">
        <Label htmlFor="schedule-title">Title</Label>
        <Input id="schedule-title" value={form.title} onChange={(e) => setForm({ ...form, title: e.target.value })} />
      </div>
      <div className="grid grid-cols-2 gap-2">
        <div className="space-y-1">
          <Label htmlFor="schedule-type">Type</Label>
          <select id="schedule-type" className="flex h-10 w-full rounded-lg border border-border bg-input px-2 text-sm text-foreground" value={form.item_type} onChange={(e) => setForm({ ...form, item_type: e.target.value })}>
            {SCHEDULE_ITEM_TYPES.map((type) => (
              <option key={type.key} value={type.key}>
                {type.label}
              </option>
            ))}
          </select>
        </div>
        <div className="space-y-1">
          <Label htmlFor="schedule-offset">Day</Label>
          <select id="schedule-offset" className="flex h-10 w-full rounded-lg border border-border bg-input px-2 text-sm text-foreground" value={form.date_offset} onChange={(e) => setForm({ ...form, date_offset: e.target.value })}>
            {DAY_OFFSETS.map((offset) => (
              <option key={offset.value} value={offset.value}>
                {offset.label}
              </option>
            ))}
          </select>
        </div>
        <div className="space-y-1">
          <Label htmlFor="schedule-start">Start Time</Label>
          <Input id="schedule-start" type="time" value={form.start_time} onChange={(e) => setForm({ ...form, start_time: e.target.value })} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="schedule-end">End Time</Label>
          <Input id="schedule-end" type="time" value={form.end_time} onChange={(e) => setForm({ ...form, end_time: e.target.value })} />
        </div>
      </div>
      <div className="space-y-1">
        <Label htmlFor="schedule-description">Description (Optional)</Label>
        <textarea id="schedule-description" placeholder="Additional details..." className="min-h-16 w-full rounded-lg border border-border bg-input px-3 py-2 text-sm text-foreground" value={form.description} onChange={(e) => setForm({ ...form, description: e.target.value })} />
      </div>
      <VisibilitySelector
        visibilityMode={form.visibility.visibility_mode}
        visibleUserIds={form.visibility.visible_user_ids}
        onChange={(visibility) => setForm({ ...form, visibility })}
        selectableUsers={allUsers}
      />
      <div className="flex justify-end gap-2">
        <Button type="button" variant="secondary" size="sm" onClick={() => (setForm(null), setEditingId(null))}>
          Cancel
        </Button>
        <Button type="button" size="sm" disabled={!form.title.trim() || !form.start_time} onClick={() => void save()}>
          {editingId ? 'Update Item' : 'Add Item'}
        </Button>
      </div>
    </div>
  ) : null;

  return (
    <section data-testid="schedule-section" className="rounded-2xl border border-border bg-surface p-4">
      <div className="mb-3 flex items-center justify-between">
        <h2 className="font-semibold text-foreground">Schedule</h2>
        {mayEdit && !form ? (
          <Button size="sm" variant="secondary" onClick={() => setForm(emptyForm())}>
            <Plus className="h-4 w-4" /> Add
          </Button>
        ) : null}
      </div>
      {form && !editingId ? formView : null}
      {visible.length === 0 && !form ? (
        <div className="py-6 text-center text-sm text-muted-foreground">
          <p className="font-medium text-foreground">No schedule yet</p>
          {mayEdit ? <p>Add items to build the day's schedule</p> : null}
        </div>
      ) : null}
      <ul className="space-y-2">
        {visible.map((item) => {
          const id = String(item.id);
          if (editingId === id) return <li key={id}>{formView}</li>;
          const offset = DAY_OFFSETS.find((entry) => entry.value === item.date_offset && entry.value !== 'day_of');
          const duration = formatDuration(itemDurationMinutes(item as never, (legs.data ?? []) as never, timeZoneCrossZoneStep));
          const stripe = typeof item.custom_color === 'string' && item.custom_color ? undefined : scheduleItemType(item.item_type as string).stripe;
          return (
            <li
              key={id}
              data-testid="schedule-item"
              className={cn('relative rounded-xl border border-l-4 border-border bg-background/40 px-3 py-2', stripe, nowState.doneIds.has(id) && 'opacity-50')}
              style={typeof item.custom_color === 'string' && item.custom_color ? { borderLeftColor: item.custom_color } : undefined}
            >
              {nowState.currentId === id ? <NowIndicator progress={nowState.progress} nowMinutes={now.nowMinutes} /> : null}
              <div className="flex items-start justify-between gap-2">
                <div className="min-w-0">
                  <div className="flex flex-wrap items-center gap-2 text-sm">
                    <span className="font-mono font-semibold text-foreground">{itemTimeText(item.start_time as string, item.end_time as string)}</span>
                    {duration ? <span className="text-xs text-muted-foreground">({duration})</span> : null}
                    {offset ? <span className="rounded bg-surface-raised px-1.5 text-xs text-muted-foreground">{offset.label}</span> : null}
                    {item.item_type && item.item_type !== 'general' ? <ScheduleItemTypeBadge itemType={item.item_type as string} travelSubType={item.travel_sub_type as string} title={item.title as string} size="sm" /> : null}
                  </div>
                  <p className="font-medium text-foreground">{String(item.title ?? item.activity ?? '')}</p>
                  {item.description ? <RichTextDisplay content={String(item.description)} /> : null}
                </div>
                <div className="flex shrink-0 items-center">
                  {item.start_time && date ? <ReminderMenu item={{ id, title: item.title as string, start_time: item.start_time as string, date_offset: item.date_offset as string }} showDate={date} tourName={tourName} venueName={venueName} /> : null}
                  {mayEdit ? (
                    <>
                      <button
                        type="button"
                        aria-label="Edit item"
                        className="rounded-md p-1.5 text-muted-foreground hover:bg-surface-raised"
                        onClick={() => {
                          setEditingId(id);
                          setForm({
                            title: String(item.title ?? ''),
                            item_type: String(item.item_type ?? 'general'),
                            start_time: String(item.start_time ?? '').slice(0, 5),
                            end_time: String(item.end_time ?? '').slice(0, 5),
                            date_offset: String(item.date_offset ?? 'day_of'),
                            description: String(item.description ?? ''),
                            visibility: { visibility_mode: item.visibility_mode === 'selected_users' ? 'selected_users' : 'everyone', visible_user_ids: (item.visible_user_ids as string[]) ?? [] },
                          });
                        }}
                      >
                        <Pencil className="h-4 w-4" />
                      </button>
                      <button type="button" aria-label="Delete item" className="rounded-md p-1.5 text-muted-foreground hover:bg-surface-raised" onClick={() => void remove(id)}>
                        <Trash2 className="h-4 w-4" />
                      </button>
                    </>
                  ) : null}
                </div>
              </div>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
