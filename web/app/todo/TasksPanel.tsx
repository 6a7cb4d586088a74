import * as SheetPrimitive from '@radix-ui/react-dialog';
import { useQueryClient } from '@tanstack/react-query';
import { Plus, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useAsk } from '../../foundation/confirm/useAsk';
import { useUrlContext } from '../navigation/useUrlContext';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { TaskEditor } from './TaskEditor';
import { TaskRow } from './TaskRow';
import { TourSelect } from './TourSelect';
import { clearAllQuestion, draftFromForm, editChanges, expiredTasks, groupByTour, localDayKey, planTemplateTasks, splitTasks, templateResultMessage, type TaskForm } from './taskRules';
import { useTaskStore } from './taskStore';
import type { Task } from './taskTypes';
import { useTaskQueries } from './useTaskQueries';
import { toast } from '../../foundation/ui/toaster';

export interface TasksPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  currentUser: { id: string; email?: string | null };
  lightMode: boolean;
}

const emptyForm = (tourId: string | undefined): TaskForm => ({ title: '', notes: '', dueDate: '', tourId: tourId ?? null });

async function deleteEach(ids: string[], remove: (id: string) => Promise<void>): Promise<void> {
  for (const id of ids) {
    try {
      await remove(id);
    } catch {
      // A to-do that cannot be deleted now stays; the next clean-up tries again.
    }
  }
}

/** The user's personal to-do list, a sheet from the right. */
export function TasksPanel({ open, onOpenChange, currentUser }: TasksPanelProps) {
  const store = useTaskStore();
  const ask = useAsk();
  const page = useUrlContext();
  const queryClient = useQueryClient();
  const { tasks, tours, pageTour, templates } = useTaskQueries(store, open, currentUser, page.tourId);
  const [form, setForm] = useState(() => emptyForm(page.tourId));
  const [detailsShown, setDetailsShown] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [templateId, setTemplateId] = useState('');
  const [clearing, setClearing] = useState(false);
  const cleanedUp = useRef(false);

  const refresh = () => queryClient.invalidateQueries({ queryKey: ['tasks', currentUser.id] });

  useEffect(() => {
    if (open) {
      setForm(emptyForm(page.tourId));
      setDetailsShown(false);
    } else {
      cleanedUp.current = false;
      setEditingId(null);
    }
    // The form is preset when the panel opens, not when the page changes beneath an open panel.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const list = useMemo(() => tasks.data ?? [], [tasks.data]);
  useEffect(() => {
    if (!open || !store || cleanedUp.current || !tasks.isSuccess) return;
    if (!list.some((task) => !!task.completed_at)) return;
    cleanedUp.current = true;
    const expired = expiredTasks(list, Date.now());
    if (expired.length === 0) return;
    void deleteEach(expired.map((task) => task.id), (id) => store.deleteTask(id)).then(refresh);
    // refresh only invalidates the query of this user.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, store, tasks.isSuccess, list]);

  const today = localDayKey(new Date());
  const tabs = splitTasks(list, today);
  const tourList = tours.data ?? [];
  const tourNames = new Map(tourList.map((tour) => [tour.id, tour.name || 'Untitled tour']));
  const offeredTemplates = pageTour ? (templates.data ?? []) : [];
  const tourLabel = pageTour?.name || 'this tour';

  const write = async (action: () => Promise<unknown>) => {
    await action();
    await refresh();
  };

  const addTask = async () => {
    if (!store) return;
    const draft = draftFromForm(form, page, currentUser.id);
    if (!draft) return;
    await write(() => store.createTask(draft));
    setForm(emptyForm(page.tourId));
  };

  const toggle = (task: Task) => store && void write(() => store.updateTask(task.id, { completed_at: task.completed_at ? null : new Date().toISOString() }));
  const remove = (task: Task) => store && void write(() => store.deleteTask(task.id));
  const save = (task: Task, edited: TaskForm) => {
    const changes = editChanges(task, edited);
    if (!store || !changes) return;
    void write(() => store.updateTask(task.id, changes)).then(() => setEditingId(null));
  };

  const clearAll = async () => {
    if (!store || tabs.done.length === 0) return;
    if (!(await ask({ title: 'Clear all', message: clearAllQuestion(tabs.done.length), confirmText: 'Delete', destructive: true }))) return;
    setClearing(true);
    try {
      await deleteEach(tabs.done.map((task) => task.id), (id) => store.deleteTask(id));
      await refresh();
    } finally {
      setClearing(false);
    }
  };

  const applyTemplate = async () => {
    if (!store || !templateId || !page.tourId) return;
    try {
      const [items, showDays, tourTasks] = await Promise.all([store.templateItems(templateId), store.showDays(page.tourId), store.tourTasks(page.tourId, currentUser.id)]);
      const drafts = planTemplateTasks(items, showDays, tourTasks, { tourId: page.tourId, artistId: pageTour?.artist_id ?? null, userId: currentUser.id });
      for (const draft of drafts) await store.createTask(draft);
      await refresh();
      setTemplateId('');
      (drafts.length > 0 ? toast.success : toast.info)(templateResultMessage(drafts.length, pageTour?.name));
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      console.error('[TasksPanel] Apply template failed:', message);
      toast.error('Failed to apply template: ' + message);
    }
  };

  const row = (task: Task, withTour: boolean, editable: boolean) =>
    editingId === task.id ? (
      <li key={task.id}>
        <TaskEditor task={task} tours={tourList} onCancel={() => setEditingId(null)} onSave={(edited) => save(task, edited)} />
      </li>
    ) : (
      <TaskRow
        key={task.id}
        task={task}
        today={today}
        tourName={withTour && task.tour_id ? (tourNames.get(task.tour_id) ?? 'Unknown tour') : undefined}
        onToggle={() => toggle(task)}
        onDelete={() => remove(task)}
        onEdit={editable ? () => setEditingId(task.id) : undefined}
      />
    );
  const empty = (text: string) => <p className="py-8 text-center text-sm text-muted-foreground">{text}</p>;
  const count = (n: number) => (n > 0 ? ` (${n})` : '');

  return (
    <SheetPrimitive.Root open={open} onOpenChange={onOpenChange}>
      <SheetPrimitive.Portal>
        <SheetPrimitive.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <SheetPrimitive.Content
          aria-describedby={undefined}
          onEscapeKeyDown={(event) => {
            // While a to-do is being edited, Escape ends the edit and the panel stays open.
            if (editingId === null) return;
            event.preventDefault();
            setEditingId(null);
          }}
          className="fixed right-0 top-0 z-50 flex h-full w-full flex-col gap-4 overflow-y-auto border-l border-border bg-surface p-5 text-foreground shadow-2xl sm:max-w-md"
        >
          <div className="flex items-center justify-between">
            <SheetPrimitive.Title className="text-lg font-semibold">To-do list</SheetPrimitive.Title>
            <SheetPrimitive.Close aria-label="Close" className="rounded p-1 text-muted-foreground hover:bg-surface-raised">
              <X className="h-4 w-4" />
            </SheetPrimitive.Close>
          </div>

          <form
            className="space-y-2"
            onSubmit={(event) => {
              event.preventDefault();
              void addTask();
            }}
          >
            <div className="flex gap-2">
              <Input
                placeholder="Add a task…"
                aria-label="Add a task…"
                value={form.title}
                onFocus={() => setDetailsShown(true)}
                onChange={(event) => setForm({ ...form, title: event.target.value })}
              />
              <Button type="submit" size="icon" aria-label="Add task" disabled={!form.title.trim()}>
                <Plus className="h-4 w-4" />
              </Button>
            </div>
            {detailsShown || form.title ? (
              <div className="grid gap-2">
                <Label htmlFor="new-task-due">Due</Label>
                <Input id="new-task-due" type="date" value={form.dueDate} onChange={(event) => setForm({ ...form, dueDate: event.target.value })} />
                <Label htmlFor="new-task-tour">Tour</Label>
                <TourSelect id="new-task-tour" tours={tourList} value={form.tourId} onChange={(tourId) => setForm({ ...form, tourId })} />
                <Label htmlFor="new-task-notes">Notes (optional)</Label>
                <textarea
                  id="new-task-notes"
                  className="w-full rounded-lg border border-border bg-input p-2 text-sm text-foreground"
                  value={form.notes}
                  onChange={(event) => setForm({ ...form, notes: event.target.value })}
                />
              </div>
            ) : null}
          </form>

          {offeredTemplates.length > 0 ? (
            <div className="flex gap-2">
              <select
                aria-label="Task template"
                className="h-9 flex-1 rounded-lg border border-border bg-input px-2 text-sm text-foreground"
                value={templateId}
                onChange={(event) => setTemplateId(event.target.value)}
              >
                <option value="">{`Apply template to ${tourLabel}…`}</option>
                {offeredTemplates.map((template) => (
                  <option key={template.id} value={template.id}>
                    {template.name}
                  </option>
                ))}
              </select>
              <Button size="sm" variant="secondary" disabled={!templateId} onClick={() => void applyTemplate()}>
                Apply
              </Button>
            </div>
          ) : null}

          <Tabs defaultValue="all">
            <TabsList>
              <TabsTrigger value="all">All{count(tabs.all.length)}</TabsTrigger>
              <TabsTrigger value="today">
                Today
                {tabs.today.length > 0 ? <span className="ml-1.5 rounded-full bg-purple-600 px-1.5 text-xs text-white">{tabs.today.length}</span> : null}
              </TabsTrigger>
              <TabsTrigger value="by-tour">By tour</TabsTrigger>
              <TabsTrigger value="done">Done{count(tabs.done.length)}</TabsTrigger>
            </TabsList>
            <TabsContent value="all">{tabs.all.length ? <ul className="space-y-2">{tabs.all.map((task) => row(task, true, true))}</ul> : empty('No open tasks.')}</TabsContent>
            <TabsContent value="today">
              {tabs.today.length ? <ul className="space-y-2">{tabs.today.map((task) => row(task, true, true))}</ul> : empty('Nothing due today — nice.')}
            </TabsContent>
            <TabsContent value="by-tour">
              {tabs.all.length
                ? groupByTour(tabs.all, tourList).map((group) => (
                    <section key={group.key} className="mb-4">
                      <h3 className="mb-2 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{group.title}</h3>
                      <ul className="space-y-2">{group.tasks.map((task) => row(task, false, true))}</ul>
                    </section>
                  ))
                : empty('No open tasks.')}
            </TabsContent>
            <TabsContent value="done">
              {tabs.done.length ? (
                <>
                  <div className="mb-2 flex items-center justify-between text-xs text-muted-foreground">
                    <span>Auto-clears after 21 days</span>
                    <Button size="sm" variant="ghost" disabled={clearing} onClick={() => void clearAll()}>
                      {clearing ? 'Clearing…' : 'Clear all'}
                    </Button>
                  </div>
                  <ul className="space-y-2">{tabs.done.map((task) => row(task, true, false))}</ul>
                </>
              ) : (
                empty('Nothing done yet — get to it.')
              )}
            </TabsContent>
          </Tabs>
        </SheetPrimitive.Content>
      </SheetPrimitive.Portal>
    </SheetPrimitive.Root>
  );
}
