// The day's schedule: items in day-offset and start order, the running item marked by the "now" line, durations,
// personal reminders, and for editors adding, editing, deleting and bulk-deleting items and the templates menu. The page draws the card
// around it; on narrow screens it hands in the "comfort" or "compact" layout.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Plus, Trash2 } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { ListReadNotice } from '../../foundation/ui/readFailed';
import { useRecordsRead } from '../../app/sync/useFirstPullPending';
import type { DaySheetServices } from '../daySheetServices';
import { isDayRecordVisible } from '../visibility/dayRecordVisibility';
import type { SelectableUser } from '../visibility/VisibilitySelector';
import { timeZoneCrossZoneStep } from './crossZoneStep';
import { ReminderMenu } from './ReminderMenu';
import { ScheduleItemForm } from './ScheduleItemForm';
import { ScheduleItemView, type ScheduleLayout } from './ScheduleItemView';
import { ScheduleTemplatesMenu } from '../templates/ScheduleTemplatesMenu';
import { nowIndicatorState } from './nowIndicator';
import {
  bulkDeleteMessage,
  deleteOneAfterAnother,
  emptyScheduleForm,
  lacksSelectedUsers,
  scheduleFormOf,
  scheduleItemRecord,
  tickedVisible,
  toggledItem,
  toggledSelectAll,
  type ScheduleFormState,
} from './scheduleForm';
import { formatDuration, itemDurationMinutes } from './scheduleDuration';
import { sortScheduleItems } from './scheduleOrder';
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
  /** Narrow screens: the layout chosen on the page; wide screens leave it out. */
  narrowLayout?: 'comfort' | 'compact';
}

export function ScheduleSection({ services, tourId, venueId, date, tourName, venueName, currentUser, allUsers, userPermission, timeZone, narrowLayout }: ScheduleSectionProps) {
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
  const read = useRecordsRead(items, 'tourvane_schedule_items');
  const [form, setForm] = useState<ScheduleFormState | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const mayEdit = userPermission === 'admin' || userPermission === 'editor' || currentUser.role === 'admin';
  const layout: ScheduleLayout = narrowLayout ?? 'wide';

  const visible = useMemo(
    () => sortScheduleItems(((items.data ?? []) as Row[]).filter((item) => isDayRecordVisible(item, currentUser.id, userPermission))),
    [items.data, currentUser.id, userPermission],
  );
  const visibleIds = visible.map((item) => String(item.id));
  const tickedIds = tickedVisible(ticked, visibleIds);
  const now = useZonedNow(timeZone);
  const nowState = nowIndicatorState(visible as never, !!timeZone && now.isValid && now.todayISO === date, now.nowMinutes);

  // Whatever changed, the home-screen widgets of the mobile shell show the day's schedule afresh.
  const changed = async () => {
    await queryClient.invalidateQueries({ queryKey: key });
    void services.reloadWidgets().catch((error: unknown) => console.warn('[schedule] widget reload failed:', error));
  };

  const closeForm = () => {
    setForm(null);
    setEditingId(null);
  };
  const save = async () => {
    if (!form) return;
    if (lacksSelectedUsers(form.visibility)) {
      // The visibility field says beside its ticks that one is needed.
      return;
    }
    const record = scheduleItemRecord(form, tourId, venueId);
    if (editingId) await services.records.TourvaneScheduleItem.update(editingId, record);
    else {
      const created = await services.records.TourvaneScheduleItem.create({ id: crypto.randomUUID(), ...record });
      queryClient.setQueryData<Row[]>(key, (list) => (list?.some((item) => item.id === created.id) ? list : [...(list ?? []), created]));
    }
    closeForm();
    await changed();
  };

  const remove = async (id: string) => {
    if (!(await confirm({ title: 'Delete Item', message: 'Delete this item?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    await services.records.TourvaneScheduleItem.delete(id);
    await changed();
  };

  const removeTicked = async () => {
    const ids = tickedIds;
    if (!(await confirm({ title: 'Delete Schedule Items', message: bulkDeleteMessage(ids.length), confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    try {
      await deleteOneAfterAnother(ids, async (id) => {
        await services.records.TourvaneScheduleItem.delete(id);
        setTicked((current) => toggledItem(current, id));
      });
    } finally {
      await changed();
    }
  };

  const formView = form ? (
    <ScheduleItemForm form={form} onChange={setForm} editing={!!editingId} narrow={!!narrowLayout} allUsers={allUsers} onCancel={closeForm} onSave={() => void save()} />
  ) : null;

  return (
    <div>
      {mayEdit ? (
        <div className="mb-3 flex flex-wrap items-center justify-end gap-2">
          {visible.length > 0 ? (
            <Button size="sm" variant="ghost" onClick={() => setTicked(toggledSelectAll(ticked, visibleIds))}>
              {visibleIds.length > 0 && tickedIds.length === visibleIds.length ? 'Deselect' : 'Select All'}
            </Button>
          ) : null}
          {tickedIds.length > 0 ? (
            <Button size="sm" variant="destructive" onClick={() => void removeTicked()}>
              <Trash2 className="h-4 w-4" /> Delete ({tickedIds.length})
            </Button>
          ) : null}
          <ScheduleTemplatesMenu tourId={tourId} day={{ id: venueId, date, name: venueName }} currentUser={currentUser} manages={userPermission === 'admin' || currentUser.role === 'admin'} />
          {!form ? (
            <Button size="sm" variant="secondary" onClick={() => setForm(emptyScheduleForm())}>
              <Plus className="h-4 w-4" /> Add
            </Button>
          ) : null}
        </div>
      ) : null}
      {form && !editingId ? <div className="mb-3">{formView}</div> : null}
      {visible.length === 0 ? <ListReadNotice read={read} loadingText="Loading schedule..." what="the schedule" /> : null}
      {read.state === 'ready' && visible.length === 0 && !form ? (
        <div className="py-6 text-center text-sm text-muted-foreground">
          <p className="font-medium text-foreground">No schedule yet</p>
          {mayEdit ? <p>Add items to build the day's schedule</p> : null}
        </div>
      ) : null}
      <ul className={layout === 'compact' ? 'space-y-1' : 'space-y-2'}>
        {visible.map((item) => {
          const id = String(item.id);
          if (editingId === id) return <li key={id}>{formView}</li>;
          return (
            <ScheduleItemView
              key={id}
              item={item}
              layout={layout}
              duration={formatDuration(itemDurationMinutes(item as never, (legs.data ?? []) as never, timeZoneCrossZoneStep))}
              done={nowState.doneIds.has(id)}
              progress={nowState.currentId === id ? nowState.progress : null}
              nowMinutes={now.nowMinutes}
              reminder={item.start_time && date ? <ReminderMenu item={{ id, title: item.title as string, start_time: item.start_time as string, date_offset: item.date_offset as string }} showDate={date} tourName={tourName} venueName={venueName} /> : null}
              editing={
                mayEdit
                  ? {
                      ticked: ticked.has(id),
                      onTick: () => setTicked(toggledItem(ticked, id)),
                      onEdit: () => {
                        setEditingId(id);
                        setForm(scheduleFormOf(item));
                      },
                      onDelete: () => void remove(id),
                    }
                  : null
              }
            />
          );
        })}
      </ul>
    </div>
  );
}
