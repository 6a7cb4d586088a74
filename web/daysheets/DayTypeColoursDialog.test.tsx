import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { DateCard } from './DateCard';
import { DayTypeColoursDialog } from './DayTypeColoursDialog';
import { DaySheetServicesContext, type DaySheetServices } from './daySheetServices';
import { mergeDayTypeOverrides, type StoredOverride } from './dayTypeOverrides';

afterEach(cleanup);

function servicesWith(rows: StoredOverride[]) {
  const calls: string[] = [];
  const services = {
    overrides: {
      filter: async () => rows,
      create: async (record: unknown) => calls.push(`create ${JSON.stringify(record)}`),
      update: async (id: string, changes: unknown) => calls.push(`update ${id} ${JSON.stringify(changes)}`),
      delete: async (id: string) => {
        calls.push(`delete ${id}`);
      },
    },
  } as unknown as DaySheetServices;
  return { services, calls };
}

function renderDialog(rows: StoredOverride[]) {
  const { services, calls } = servicesWith(rows);
  let open = true;
  render(
    <QueryClientProvider client={new QueryClient()}>
      <DaySheetServicesContext.Provider value={services}>
        <DayTypeColoursDialog open onOpenChange={(next) => (open = next)} artistId="a1" artistName="Band" currentOverrides={rows} />
      </DaySheetServicesContext.Provider>
    </QueryClientProvider>,
  );
  return { calls, isOpen: () => open };
}

describe('DayTypeColoursDialog', () => {
  it('previews a chosen colour and saves it as a new row', async () => {
    const { calls, isOpen } = renderDialog([]);
    expect(screen.getByText('For Band')).toBeTruthy();
    fireEvent.click(screen.getByLabelText('Show Day: Red'));
    const preview = screen.getByTestId('day-type-row-show_day').querySelector('[data-testid="day-type-preview"]') as HTMLElement;
    expect(preview.style.backgroundImage).toContain('rgb(159, 18, 57)');
    fireEvent.click(screen.getByText('Save changes'));
    await waitFor(() => expect(isOpen()).toBe(false));
    expect(calls).toHaveLength(1);
    expect(calls[0]).toContain('"type_key":"show_day"');
    expect(calls[0]).toContain('"color_from":"#9F1239"');
  });

  it('"No colour" then "Reset" and save deletes the row', async () => {
    const { calls, isOpen } = renderDialog([{ id: 'r1', artist_id: 'a1', type_key: 'travel_day', label: 'Drive', icon_name: 'Plane' }]);
    fireEvent.click(screen.getByLabelText('Travel Day: No colour'));
    const row = screen.getByTestId('day-type-row-travel_day');
    fireEvent.click(row.querySelector('button[title="Reset to default"]') as HTMLElement);
    fireEvent.click(screen.getByText('Save changes'));
    await waitFor(() => expect(isOpen()).toBe(false));
    expect(calls).toEqual(['delete r1']);
  });
});

describe('DateCard', () => {
  it.each([
    [[{ type_key: 'show_day', color_from: '#111111' }], 'linear-gradient(135deg, #111111 0%, #EA580C 100%)', false],
    [[{ type_key: 'show_day', color_from: '#475569', color_to: '#64748B' }], '', true],
  ])('draws the merged tile for %j', (rows, gradient, transparent) => {
    const config = mergeDayTypeOverrides(rows).show_day;
    expect(config.gradient === gradient || transparent).toBe(true);
    render(<DateCard venue={{ id: 'd1', date: '2025-06-14', day_type: 'festival_day' }} selected={false} onClick={() => undefined} config={config} caption="TBC" />);
    const tile = screen.getByTestId('date-card');
    expect(tile.textContent).toContain('Sat 14 Jun');
    expect(tile.className.includes('bg-transparent')).toBe(transparent);
  });
});
