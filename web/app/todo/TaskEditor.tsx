import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { TourSelect } from './TourSelect';
import type { TaskForm } from './taskRules';
import type { Task, TourOption } from './taskTypes';

export function formOf(task: Task): TaskForm {
  return { title: task.title, notes: task.notes ?? '', dueDate: task.due_date ?? '', tourId: task.tour_id ?? null };
}

/** The inline editor of one to-do. Escape cancels it: the panel around it ends the edit (see TasksPanel). */
export function TaskEditor({ task, tours, onCancel, onSave }: { task: Task; tours: TourOption[]; onCancel: () => void; onSave: (form: TaskForm) => void }) {
  const [form, setForm] = useState(() => formOf(task));
  const field = `edit-${task.id}`;
  return (
    <form
      className="space-y-2 rounded-xl border border-primary/50 bg-surface-raised p-3"
      onSubmit={(event) => {
        event.preventDefault();
        if (form.title.trim()) onSave(form);
      }}
    >
      <Label htmlFor={`${field}-title`}>Title</Label>
      <Input id={`${field}-title`} required value={form.title} onChange={(event) => setForm({ ...form, title: event.target.value })} />
      <Label htmlFor={`${field}-due`}>Due</Label>
      <Input id={`${field}-due`} type="date" value={form.dueDate} onChange={(event) => setForm({ ...form, dueDate: event.target.value })} />
      <Label htmlFor={`${field}-tour`}>Tour</Label>
      <TourSelect id={`${field}-tour`} tours={tours} value={form.tourId} onChange={(tourId) => setForm({ ...form, tourId })} />
      <Label htmlFor={`${field}-notes`}>Notes (optional)</Label>
      <textarea
        id={`${field}-notes`}
        className="w-full rounded-lg border border-border bg-input p-2 text-sm text-foreground"
        value={form.notes}
        onChange={(event) => setForm({ ...form, notes: event.target.value })}
      />
      <div className="flex justify-end gap-2">
        <Button type="button" size="sm" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" size="sm" disabled={!form.title.trim()}>
          Save
        </Button>
      </div>
    </form>
  );
}
