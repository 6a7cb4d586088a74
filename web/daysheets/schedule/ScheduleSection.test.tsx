import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../../foundation/confirm/ConfirmProvider';
import type { DaySheetServices, RecordStore } from '../daySheetServices';
import { ScheduleSection } from './ScheduleSection';

type Row = Record<string, unknown>;

function fakeServices(items: Row[]) {
  const rows: Record<string, Row[]> = { TourvaneScheduleItem: items, TourvaneTravelInfo: [] };
  const store = (name: string): RecordStore =>
    ({
      list: async () => rows[name] ?? [],
      filter: async () => [...(rows[name] ?? [])],
      get: async (id: string) => (rows[name] ?? []).find((row) => row.id === id) ?? null,
      create: async (row: Row) => {
        (rows[name] ??= []).push(row);
        return row;
      },
      update: async (id: string, changes: Row) => Object.assign((rows[name] ?? []).find((row) => row.id === id) ?? {}, changes),
      delete: async (id: string) => void (rows[name] = (rows[name] ?? []).filter((row) => row.id !== id)),
    }) as unknown as RecordStore;
  const services = {
    records: new Proxy({}, { get: (_, name) => store(String(name)) }),
    reloadWidgets: vi.fn(async () => undefined),
  } as unknown as DaySheetServices;
  return { services, rows };
}

function renderSection(services: DaySheetServices) {
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <ConfirmProvider>
        <ScheduleSection
          services={services}
          tourId="t1"
          venueId="d1"
          date="2026-07-05"
          tourName="Summer"
          venueName="Roundhouse"
          currentUser={{ id: 'u1' }}
          allUsers={[]}
          userPermission="editor"
          timeZone={null}
        />
      </ConfirmProvider>
    </QueryClientProvider>,
  );
}

afterEach(cleanup);

describe('the schedule asks the home-screen widgets to redraw after every change', () => {
  it('after adding an item and after deleting one', async () => {
    const { services, rows } = fakeServices([{ id: 'i1', tour_id: 't1', venue_id: 'd1', title: 'Doors', start_time: '19:00' }]);
    renderSection(services);
    await screen.findByText('Doors');
    expect(services.reloadWidgets).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    fireEvent.change(screen.getByLabelText('Title'), { target: { value: 'Soundcheck' } });
    fireEvent.change(screen.getByLabelText('Start Time'), { target: { value: '16:00' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add Item' }));
    await waitFor(() => expect(services.reloadWidgets).toHaveBeenCalledTimes(1));
    expect(rows.TourvaneScheduleItem.map((row) => row.title)).toEqual(['Doors', 'Soundcheck']);

    const doors = (await screen.findByText('Doors')).closest('[data-testid="schedule-item"]') as HTMLElement;
    fireEvent.click(within(doors).getByRole('button', { name: /delete/i }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(services.reloadWidgets).toHaveBeenCalledTimes(2));
    expect(rows.TourvaneScheduleItem.map((row) => row.title)).toEqual(['Soundcheck']);
  });
});
