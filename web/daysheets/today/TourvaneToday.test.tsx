// The Today view over fake day-sheet services: opened without a tour, or for a tour with no show today, it says
// so with today's date instead of waiting for reads that never come.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { DaySheetServicesContext, type DaySheetServices, type RecordStore } from '../daySheetServices';
import TourvaneToday from './TourvaneToday';
import { longDate } from './todayRules';

afterEach(cleanup);

type Row = Record<string, unknown>;

const TABLES: Record<string, Row[]> = {
  Tour: [{ id: 't1', name: 'Kestrel Tour' }],
  TourvaneTourDate: [{ id: 'd1', tour_id: 't1', date: '2001-01-01', name: 'Long Ago Hall' }],
};

function fakeServices(): DaySheetServices {
  const rows = (name: string) => TABLES[name] ?? [];
  const store = (name: string): RecordStore => ({
    list: async () => rows(name),
    filter: async (where) => rows(name).filter((row) => Object.entries(where).every(([field, value]) => row[field] === value)),
    get: async (id) => rows(name).find((row) => row.id === id) ?? null,
    create: async (record) => record,
    bulkCreate: async (records) => records,
    update: async (_id, changes) => changes,
    delete: async () => undefined,
  });
  const records = new Proxy({} as DaySheetServices['records'], { get: (_, name) => store(String(name)) });
  return { me: async () => ({ id: 'u1', email: 'fran@example.com' }), records } as unknown as DaySheetServices;
}

describe('TourvaneToday', () => {
  it.each([
    ['without a tour id', '/tourvane-today'],
    ['for a tour without a show today', '/tourvane-today?id=t1'],
  ])('%s says there is no show today', async (_, address) => {
    render(
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
        <DaySheetServicesContext.Provider value={fakeServices()}>
          <MemoryRouter initialEntries={[address]}>
            <TourvaneToday />
          </MemoryRouter>
        </DaySheetServicesContext.Provider>
      </QueryClientProvider>,
    );
    await screen.findByRole('heading', { name: 'No Show Today' });
    expect(screen.getByText(`There's no show scheduled for today (${longDate(new Date())})`)).toBeTruthy();
    expect(screen.getByRole('link', { name: 'View Full Tour Schedule' })).toBeTruthy();
  });
});
