// The form that adds or edits one schedule item: title, type, the pick-up address or travel type and cross-zone
// duration where the type has them, times, day, description, colour and visibility.
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { VisibilitySelector, type SelectableUser } from '../visibility/VisibilitySelector';
import { isTravel, takesAddress, type ScheduleFormState } from './scheduleForm';
import { DAY_OFFSETS, ITEM_COLOURS, SCHEDULE_ITEM_TYPES, TRAVEL_SUB_TYPES } from './scheduleItemTypes';

const selectClass = 'flex h-10 w-full rounded-lg border border-border bg-input px-2 text-sm text-foreground';

export interface ScheduleItemFormProps {
  form: ScheduleFormState;
  onChange(form: ScheduleFormState): void;
  editing: boolean;
  /** The narrow layouts name the save button "Update" when editing. */
  narrow: boolean;
  allUsers: readonly SelectableUser[];
  onCancel(): void;
  onSave(): void;
}

export function ScheduleItemForm({ form, onChange, editing, narrow, allUsers, onCancel, onSave }: ScheduleItemFormProps) {
  const set = (changes: Partial<ScheduleFormState>) => onChange({ ...form, ...changes });
  const ready = Boolean(form.title.trim() && form.start_time);
  // A form, so that Enter in a field adds (or updates) the item as the button does.
  return (
    <form
      data-testid="schedule-form"
      className="space-y-3 rounded-xl border border-border p-3"
      onSubmit={(event) => {
        event.preventDefault();
        if (ready) onSave();
      }}
    >
      <div className="space-y-1">
        <Label htmlFor="schedule-title">Title</Label>
        <Input id="schedule-title" value={form.title} onChange={(e) => set({ title: e.target.value })} />
      </div>
      <div className="space-y-1">
        <Label htmlFor="schedule-type">Type</Label>
        <select id="schedule-type" className={selectClass} value={form.item_type} onChange={(e) => set({ item_type: e.target.value })}>
          {SCHEDULE_ITEM_TYPES.map((type) => (
            <option key={type.key} value={type.key}>
              {type.label}
            </option>
          ))}
        </select>
      </div>
      {takesAddress(form.item_type) ? (
        <div className="space-y-1">
          <Label htmlFor="schedule-address">Address</Label>
          <Input id="schedule-address" value={form.pickup_address} onChange={(e) => set({ pickup_address: e.target.value })} />
        </div>
      ) : null}
      {isTravel(form.item_type) ? (
        <>
          <div className="space-y-1">
            <Label htmlFor="schedule-travel-type">Travel Type</Label>
            <select id="schedule-travel-type" className={selectClass} value={form.travel_sub_type} onChange={(e) => set({ travel_sub_type: e.target.value })}>
              <option value="">Select travel type...</option>
              {TRAVEL_SUB_TYPES.map((sub) => (
                <option key={sub.value} value={sub.value}>
                  {sub.label}
                </option>
              ))}
            </select>
          </div>
          <fieldset className="space-y-1">
            <legend className="text-sm font-medium text-foreground">Duration (cross-timezone)</legend>
            <div className="flex items-center gap-2">
              <Input aria-label="Duration hours" type="number" min={0} max={48} className="w-20" value={form.duration_hours} onChange={(e) => set({ duration_hours: e.target.value })} />
              <span className="text-sm text-muted-foreground">h</span>
              <Input aria-label="Duration minutes" type="number" min={0} max={59} className="w-20" value={form.duration_minutes} onChange={(e) => set({ duration_minutes: e.target.value })} />
              <span className="text-sm text-muted-foreground">m</span>
            </div>
            <p className="text-xs text-muted-foreground">Leave blank if start/end are same timezone.</p>
          </fieldset>
        </>
      ) : null}
      <div className="grid grid-cols-2 gap-2">
        <div className="space-y-1">
          <Label htmlFor="schedule-start">Start Time</Label>
          <Input id="schedule-start" type="time" value={form.start_time} onChange={(e) => set({ start_time: e.target.value })} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="schedule-end">End Time</Label>
          <Input id="schedule-end" type="time" value={form.end_time} onChange={(e) => set({ end_time: e.target.value })} />
        </div>
      </div>
      <div className="space-y-1">
        <Label htmlFor="schedule-offset">Day</Label>
        <select id="schedule-offset" className={selectClass} value={form.date_offset} onChange={(e) => set({ date_offset: e.target.value })}>
          {DAY_OFFSETS.map((offset) => (
            <option key={offset.value} value={offset.value}>
              {offset.label}
            </option>
          ))}
        </select>
      </div>
      <div className="space-y-1">
        <Label htmlFor="schedule-description">Description (Optional)</Label>
        <textarea id="schedule-description" placeholder="Additional details..." className="min-h-16 w-full rounded-lg border border-border bg-input px-3 py-2 text-sm text-foreground" value={form.description} onChange={(e) => set({ description: e.target.value })} />
      </div>
      <fieldset className="space-y-1">
        <legend className="text-sm font-medium text-foreground">Colour</legend>
        <div className="flex flex-wrap gap-1.5">
          {ITEM_COLOURS.map((colour) => (
            <button
              key={colour.label}
              type="button"
              title={colour.label}
              aria-label={colour.label}
              aria-pressed={form.custom_color === colour.value}
              onClick={() => set({ custom_color: colour.value })}
              className={cn('h-7 w-7 rounded-full border border-border', form.custom_color === colour.value && 'ring-2 ring-primary ring-offset-2 ring-offset-background', !colour.value && 'bg-surface-raised')}
              style={colour.value ? { backgroundColor: colour.value } : undefined}
            />
          ))}
        </div>
      </fieldset>
      <VisibilitySelector visibilityMode={form.visibility.visibility_mode} visibleUserIds={form.visibility.visible_user_ids} onChange={(visibility) => set({ visibility })} selectableUsers={allUsers} />
      <div className="flex justify-end gap-2">
        <Button type="button" variant="secondary" size="sm" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" size="sm" disabled={!ready}>
          {editing ? (narrow ? 'Update' : 'Update Item') : 'Add Item'}
        </Button>
      </div>
    </form>
  );
}
