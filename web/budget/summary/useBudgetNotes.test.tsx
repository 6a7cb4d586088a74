// The Budget Notes field never shows or saves a stale copy: it opens with the stored notes, a blur without
// an edit writes nothing, and an edit is written and kept in the page's cache.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';

const stored = vi.hoisted(() => ({
  tour: { id: 't1', budget_notes: 'tour notes' } as Record<string, unknown>,
  scenario: { id: 's1', tour_id: 't1', notes: 'Newer notes, typed before Back' } as Record<string, unknown>,
}));
const updates = vi.hoisted(() => [] as Array<[string, Record<string, unknown>]>);
vi.mock('../../app/wiring/appClient', () => ({
  appClient: {
    entities: {
      Tour: { get: async () => ({ ...stored.tour }), update: async (_id: string, changes: Record<string, unknown>) => void updates.push(['Tour', changes]) },
      BudgetScenario: {
        get: async () => ({ ...stored.scenario }),
        update: async (_id: string, changes: Record<string, unknown>) => {
          updates.push(['BudgetScenario', changes]);
          Object.assign(stored.scenario, changes);
        },
      },
    },
  },
}));
const { useBudgetNotes } = await import('./useBudgetNotes');

const tour = { id: 't1', budget_notes: 'tour notes' } as never;
// The page's cached copy of the scenario, from before the last save.
const staleScenario = { id: 's1', tour_id: 't1', notes: 'Old notes' } as never;

describe('useBudgetNotes', () => {
  it('opens with the stored notes, saves nothing on a blur without an edit, and saves an edit', async () => {
    const client = new QueryClient();
    client.setQueryData(['scenarios', 't1'], [staleScenario]);
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    const { result } = renderHook(() => useBudgetNotes(tour, staleScenario, true), { wrapper });
    expect(result.current.text).toBeNull(); // read-only until the stored value is known
    await waitFor(() => expect(result.current.text).toBe('Newer notes, typed before Back'));

    await act(() => result.current.save());
    expect(updates).toEqual([]);

    act(() => result.current.setText('Newer notes, and one more line'));
    await act(() => result.current.save());
    expect(updates).toEqual([['BudgetScenario', { notes: 'Newer notes, and one more line' }]]);
    expect(client.getQueryData<Array<{ notes: string }>>(['scenarios', 't1'])?.[0].notes).toBe('Newer notes, and one more line');
    await act(() => result.current.save());
    expect(updates).toHaveLength(1);
  });

  it('a field that cannot be edited never saves', async () => {
    updates.length = 0;
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={new QueryClient()}>{children}</QueryClientProvider>;
    const { result } = renderHook(() => useBudgetNotes(tour, null, false), { wrapper });
    await waitFor(() => expect(result.current.text).toBe('tour notes'));
    act(() => result.current.setText('changed'));
    await act(() => result.current.save());
    expect(updates).toEqual([]);
  });
});
