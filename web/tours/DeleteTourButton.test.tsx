import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DeleteTourButton } from './DeleteTourButton';
import { TourListServicesContext, type TourListServices, type TourListUser } from './list/tourListServices';

// Action outcomes are toasts of the app's one toaster; the test reads which were shown.
const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }));
vi.mock('../foundation/ui/toaster', () => ({ toast }));

type Row = Record<string, unknown>;

function fakeServices(mayDeleteForArtist: boolean, failOn?: string) {
  const deleted: string[] = [];
  const port = (name: string) => ({
    filter: vi.fn(async (): Promise<Row[]> => [{ id: `${name}-1` }]),
    update: vi.fn(async () => undefined),
    delete: vi.fn(async (id: string) => {
      if (name === failOn) throw new Error('refused');
      deleted.push(id);
    }),
  });
  const entities = { Tour: port('Tour') } as never;
  const services = { entities, canDeleteTourForArtist: vi.fn(async () => mayDeleteForArtist) } as unknown as TourListServices;
  return { services, deleted };
}

function show(services: TourListServices, tour: { id: string; name: string; artist_id?: string }, user: TourListUser) {
  return render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <TourListServicesContext.Provider value={services}>
        <MemoryRouter initialEntries={['/tourvane-tour']}>
          <Routes>
            <Route path="/tourvane-tour" element={<DeleteTourButton tour={tour} currentUser={user} />} />
            <Route path="/tourvane" element={<p>Day sheets home</p>} />
          </Routes>
        </MemoryRouter>
      </TourListServicesContext.Provider>
    </QueryClientProvider>,
  );
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('DeleteTourButton', () => {
  it.each([
    ['a tour with an artist, for one who may delete its tours', 'a1', true, 'user', true],
    ['a tour with an artist, for one who may not', 'a1', false, 'admin', false],
    ['a tour without an artist, for a profile admin', undefined, false, 'admin', true],
    ['a tour without an artist, for anyone else', undefined, true, 'user', false],
  ])('%s', async (_name, artistId, mayDelete, role, shown) => {
    const { services } = fakeServices(mayDelete);
    show(services, { id: 't1', name: 'Spring', artist_id: artistId }, { id: 'u1', role });
    if (shown) await screen.findByRole('button', { name: 'Delete Tour' });
    else await waitFor(() => expect(screen.queryByRole('button', { name: 'Delete Tour' })).toBeNull());
  });

  it('deletes the tour through the one tour delete (which takes its records along) and goes to the day-sheet home', async () => {
    const { services, deleted } = fakeServices(true);
    show(services, { id: 't1', name: 'Spring', artist_id: 'a1' }, { id: 'u1', role: 'user' });
    fireEvent.click(await screen.findByRole('button', { name: 'Delete Tour' }));
    await screen.findByText('This will permanently delete "Spring" and ALL associated data across ALL modules:');
    fireEvent.click(screen.getByRole('button', { name: 'Delete Permanently' }));
    await screen.findByText('Day sheets home');
    expect(deleted).toEqual(['t1']);
  });

  it('says so and stays open when the tour could not be deleted', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { services, deleted } = fakeServices(true, 'Tour');
    show(services, { id: 't1', name: 'Spring', artist_id: 'a1' }, { id: 'u1', role: 'user' });
    fireEvent.click(await screen.findByRole('button', { name: 'Delete Tour' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Delete Permanently' }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Failed to delete tour. Please try again.'));
    expect(deleted).toEqual([]);
    expect(screen.getByRole('button', { name: 'Delete Permanently' })).toBeTruthy();
  });
});
