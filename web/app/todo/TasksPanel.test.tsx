import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../../foundation/confirm/ConfirmProvider';
import { TasksPanel } from './TasksPanel';
import { TaskStoreContext, type TaskStore } from './taskStore';
import type { Task, TaskDraft } from './taskTypes';

// Action outcomes are toasts of the app's one toaster; the test reads which were shown.
const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }));
vi.mock('../../foundation/ui/toaster', () => ({ toast }));

const user = { id: 'u1', email: 'me@example.com' };

function memoryStore(initial: Task[]) {
  let tasks: Task[] = initial.map((task) => ({ created_by: user.id, ...task }));
  let next = 1;
  const store: TaskStore = {
    listTasks: vi.fn(async () => [...tasks].sort((a, b) => String(a.due_date ?? '~').localeCompare(String(b.due_date ?? '~')))),
    createTask: vi.fn(async (draft: TaskDraft) => {
      tasks.push({ ...draft, id: `new${next++}` });
    }),
    updateTask: vi.fn(async (id: string, changes: Partial<Task>) => {
      tasks = tasks.map((task) => (task.id === id ? { ...task, ...changes } : task));
    }),
    deleteTask: vi.fn(async (id: string) => {
      tasks = tasks.filter((task) => task.id !== id);
    }),
    listArtists: async () => [{ id: 'a1', owner_email: 'ME@example.com' }],
    artistMembershipsOf: async () => [],
    tourMembershipsOf: async () => Promise.reject(new Error('offline')),
    listTours: async () => [
      { id: 'T', name: 'Spring Run', artist_id: 'a1', artist_name: 'The Band' },
      { id: 'U', name: 'Summer Run', artist_id: 'a1', artist_name: 'The Band' },
    ],
    activeTemplates: async () => [{ id: 'tp', name: 'Show prep' }],
    templateItems: async () => [
      { id: 'i1', template_id: 'tp', title: 'Send rider', days_offset: -7 },
      { id: 'i2', template_id: 'tp', title: 'Settle', days_offset: 0 },
    ],
    showDays: async () => [{ id: 'd1', date: '2027-03-01' }, { id: 'd2', date: '2027-03-02' }, { id: 'd3', date: '2027-03-05' }],
    tourTasks: async () => tasks.filter((task) => task.tour_id === 'T'),
  };
  return { store, current: () => tasks };
}

function renderPanel(store: TaskStore, path = '/', onOpenChange: (open: boolean) => void = () => undefined) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <ConfirmProvider>
        <TaskStoreContext.Provider value={store}>
          <MemoryRouter initialEntries={[path]}>
            <TasksPanel open onOpenChange={onOpenChange} currentUser={user} lightMode={false} />
          </MemoryRouter>
        </TaskStoreContext.Provider>
      </ConfirmProvider>
    </QueryClientProvider>,
  );
}

const daysAgo = (days: number) => new Date(Date.now() - days * 24 * 3600 * 1000).toISOString();

beforeEach(() => {
  vi.clearAllMocks();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('TasksPanel', () => {
  it('adds a to-do on a show-date page with the page\'s tour, show date and artist', async () => {
    const { store } = memoryStore([]);
    renderPanel(store, '/day-sheet?tourId=T&tourDateId=D7&artist_id=a1');
    await screen.findByText('No open tasks.');
    const title = screen.getByLabelText('Add a task…');
    fireEvent.focus(title);
    fireEvent.change(title, { target: { value: '  Book van ' } });
    await waitFor(() => expect((screen.getByLabelText('Tour') as HTMLSelectElement).value).toBe('T'));
    fireEvent.submit(title.closest('form')!);
    await waitFor(() =>
      expect(store.createTask).toHaveBeenCalledWith({ title: 'Book van', notes: null, due_date: null, tour_id: 'T', tour_date_id: 'D7', artist_id: 'a1', created_by: 'u1' }),
    );
    await screen.findByText('Book van');
    expect(within(screen.getByTestId('task-new1')).getByText('Spring Run')).toBeTruthy();
  });

  it('ticks a to-do off and on', async () => {
    const { store, current } = memoryStore([{ id: 't1', title: 'Call venue' }]);
    renderPanel(store);
    fireEvent.click(await screen.findByLabelText('Mark complete'));
    await waitFor(() => expect(current()[0].completed_at).toEqual(expect.any(String)));
    await screen.findByText('No open tasks.');
    expect(screen.getByRole('tab', { name: 'Done (1)' })).toBeTruthy();
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Done (1)' }));
    fireEvent.click(await screen.findByLabelText('Mark incomplete'));
    await waitFor(() => expect(current()[0].completed_at).toBeNull());
  });

  it('deletes to-dos completed more than 21 days ago when it opens, keeps younger ones', async () => {
    const { store, current } = memoryStore([
      { id: 'old', title: 'Old', completed_at: daysAgo(22) },
      { id: 'young', title: 'Young', completed_at: daysAgo(20) },
      { id: 'open', title: 'Open' },
    ]);
    renderPanel(store);
    await waitFor(() => expect(current().map((task) => task.id)).toEqual(['young', 'open']));
    expect(store.deleteTask).toHaveBeenCalledTimes(1);
  });

  it('"Clear all" asks in the app\'s own dialog, in the singular, and deletes nothing when cancelled', async () => {
    const windowConfirm = vi.spyOn(window, 'confirm');
    const { store, current } = memoryStore([{ id: 'd', title: 'Done one', completed_at: daysAgo(1) }]);
    renderPanel(store);
    fireEvent.mouseDown(await screen.findByRole('tab', { name: /Done/ }));
    fireEvent.click(await screen.findByRole('button', { name: 'Clear all' }));
    const question = await screen.findByRole('alertdialog');
    expect(within(question).getByText('Permanently delete 1 completed task?')).toBeTruthy();
    fireEvent.click(within(question).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(current()).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Clear all' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await screen.findByText('Nothing done yet — get to it.');
    expect(windowConfirm).not.toHaveBeenCalled();
  });

  it('applies a template once per to-do and says so the second time', async () => {
    const { store, current } = memoryStore([]);
    renderPanel(store, '/tour-dashboard?tourId=T');
    const select = await screen.findByLabelText('Task template');
    expect(within(select).getByText('Apply template to Spring Run…')).toBeTruthy();
    fireEvent.change(select, { target: { value: 'tp' } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Added 6 tasks to Spring Run.'));
    expect(current().every((task) => task.tour_id === 'T' && task.artist_id === 'a1')).toBe(true);
    fireEvent.change(screen.getByLabelText('Task template'), { target: { value: 'tp' } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    await waitFor(() => expect(toast.info).toHaveBeenCalledWith('No new tasks to add — they may already exist.'));
    expect(current()).toHaveLength(6);
  });

  it('edits inline; changing the tour drops the show date', async () => {
    const { store } = memoryStore([{ id: 't1', title: 'Fix rider', tour_id: 'T', tour_date_id: 'D' }]);
    renderPanel(store);
    fireEvent.click(await screen.findByText('Fix rider'));
    fireEvent.change(screen.getByLabelText('Tour'), { target: { value: 'U' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(store.updateTask).toHaveBeenCalledWith('t1', expect.objectContaining({ tour_id: 'U', tour_date_id: null })));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Save' })).toBeNull());
  });

  it('Escape in the inline editor ends the edit and leaves the panel open', async () => {
    const { store } = memoryStore([{ id: 't1', title: 'Fix rider' }]);
    const onOpenChange = vi.fn();
    renderPanel(store, '/', onOpenChange);
    fireEvent.click(await screen.findByText('Fix rider'));
    fireEvent.keyDown(screen.getByLabelText('Title'), { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Save' })).toBeNull());
    expect(screen.getByText('Fix rider')).toBeTruthy();
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByLabelText('Add a task…'), { key: 'Escape' });
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
  });

  it("lists only the user's own to-dos, not a colleague's on the same tour", async () => {
    const { store } = memoryStore([
      { id: 'mine', title: 'Book van', tour_id: 'T' },
      { id: 'theirs', title: 'Private errand', tour_id: 'T', created_by: 'u2' },
    ]);
    renderPanel(store);
    await screen.findByText('Book van');
    expect(screen.queryByText('Private errand')).toBeNull();
    expect(screen.getByRole('tab', { name: 'All (1)' })).toBeTruthy();
    expect(store.listTasks).toHaveBeenCalledWith('u1');
  });
});
