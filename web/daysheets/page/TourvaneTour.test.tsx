// The day-sheet page under background refreshes: the real page with its header and the "Fleet" dialog, over fake
// services whose device store and backend can disagree for a moment, as they do while a synchronisation rewrites
// the store.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../../foundation/confirm/ConfirmProvider';
import { DaySheetServicesContext, type DaySheetServices, type RecordStore } from '../daySheetServices';
import TourvaneTour from './TourvaneTour';

// The Fleet dialog reads the tour's vehicles through the app's record store: here an empty one, so that the test
// starts no synchronisation and reaches no backend.
vi.mock('../../store/entities', async (importOriginal) => {
  const empty = { list: async () => [], filter: async () => [], get: async () => null };
  return { ...(await importOriginal<object>()), entities: new Proxy({}, { get: () => empty }) };
});

afterEach(cleanup);

type Row = Record<string, unknown>;
type Tables = Record<string, Row[]>;

const USER = { id: 'u1', email: 'fran@example.com', role: 'user', full_name: 'Fran' };
const TOUR = { id: 't1', name: 'Kestrel Tour', artist_id: 'a1', artist_name: 'Kestrel', status: 'active' };

function world(): Tables {
  return {
    Tour: [TOUR],
    Artist: [{ id: 'a1', name: 'Kestrel' }],
    ArtistMember: [{ id: 'm1', artist_id: 'a1', user_id: 'u1', role: 'admin' }],
  };
}

const matches = (row: Row, where: Row) => Object.entries(where).every(([field, value]) => row[field] === value);

/**
 * Services over two copies of the same tables: `device` answers the ordinary reads, `backend` the fresh ones
 * (`{ fresh: true }`), as the real store's reads do.
 */
function fakeServices() {
  const device = world();
  const backend = world();
  const rows = (name: string, options: unknown) => ((options as { fresh?: boolean } | undefined)?.fresh ? backend : device)[name] ?? [];
  const store = (name: string): RecordStore => ({
    list: async (options) => rows(name, options),
    filter: async (where, options, limit) => rows(name, options).filter((row) => matches(row, where)).slice(0, limit),
    get: async (id) => rows(name, undefined).find((row) => row.id === id) ?? null,
    create: async () => {
      throw new Error('not written here');
    },
    bulkCreate: async () => [],
    update: async () => {
      throw new Error('not written here');
    },
    delete: async () => undefined,
  });
  const records = new Proxy({} as DaySheetServices['records'], { get: (_, name) => store(String(name)) });
  const services = {
    me: async () => USER,
    isSuperAdmin: () => false,
    canReachNetwork: () => true,
    goToLanding: () => undefined,
    overrides: store('DayTypeOverride'),
    records,
  } as unknown as DaySheetServices;
  return { services, device, backend };
}

async function openDaySheetWithFleet(services: DaySheetServices) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={queryClient}>
      <ConfirmProvider>
        <DaySheetServicesContext.Provider value={services}>
          <MemoryRouter initialEntries={['/tourvane-tour?tourId=t1']}>
            <TourvaneTour />
          </MemoryRouter>
        </DaySheetServicesContext.Provider>
      </ConfirmProvider>
    </QueryClientProvider>,
  );
  // The whole page renders first: a loaded machine may take a while, only a hang fails.
  fireEvent.click(await screen.findByRole('button', { name: 'Fleet' }, { timeout: 30_000 }));
  await screen.findByRole('dialog', { name: 'Fleet for this tour' });
  return queryClient;
}

/** The reads that decide whether the page shows (the fleet panel's own reads are not waited for). */
const PAGE_READS = new Set(['currentUser', 'tour', 'userPermission', 'tourDates']);

/** A finished synchronisation, and the page's refresh it starts, run to their end. */
async function finishSync(queryClient: QueryClient) {
  act(() => {
    window.dispatchEvent(new Event('syncComplete'));
  });
  await waitFor(() => expect(queryClient.isFetching({ predicate: (query) => PAGE_READS.has(String(query.queryKey[0])) })).toBe(0));
}

describe('the day-sheet page under a background refresh', () => {
  it.each([
    ['the memberships are being rewritten', (device: Tables) => (device.ArtistMember = [])],
    ['the artists are being rewritten', (device: Tables) => (device.Artist = [])],
    ['the tour row is being rewritten', (device: Tables) => (device.Tour = [])],
    ['the tour row comes back naming its artist anew', (device: Tables) => (device.Tour = [{ ...TOUR, artist_name: 'Kestrel (UK)' }])],
  ])('keeps the page and its open dialog while %s', async (_, meanwhile) => {
    const { services, device } = fakeServices();
    const queryClient = await openDaySheetWithFleet(services);
    meanwhile(device);
    await finishSync(queryClient);
    expect(screen.getByRole('dialog', { name: 'Fleet for this tour' })).toBeTruthy();
    expect(screen.queryByText('Access Denied')).toBeNull();
    expect(screen.queryByText('Tour Not Found')).toBeNull();
  });

  it.each([
    ['the tour was deleted', (tables: Tables) => (tables.Tour = []), 'Tour Not Found'],
    ['the tour was moved to the bin', (tables: Tables) => (tables.Tour = [{ ...TOUR, status: 'deleted' }]), 'Tour Deleted'],
    ['the membership was removed', (tables: Tables) => (tables.ArtistMember = []), 'Access Denied'],
  ])('ends the page when %s on the backend too', async (_, change, shown) => {
    const { services, device, backend } = fakeServices();
    const queryClient = await openDaySheetWithFleet(services);
    change(device);
    change(backend);
    await finishSync(queryClient);
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
