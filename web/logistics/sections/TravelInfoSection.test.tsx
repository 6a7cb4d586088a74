import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createEdgeFunctionInvoker, type FunctionsInvoker } from '../../backend/integrations';
import { TravelInfoSection, type TravelInfoSectionProps } from './TravelInfoSection';
import { memoryTravelStore } from './testing/memoryTravelStore';
import { renderSection } from './testing/renderSection';

afterEach(() => {
  vi.useRealTimers();
  cleanup();
});

const editor = { id: 'ed', email: 'ed@example.test' };
const viewer = { id: 'v', email: 'v@example.test' };

function props(overrides: Partial<TravelInfoSectionProps> = {}): TravelInfoSectionProps {
  return { tourId: 'tour', venueId: 'day', date: '2026-06-10', lightMode: false, allUsers: [editor, viewer], currentUser: editor, userPermission: 'editor', ...overrides };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const submit = (label: 'Add' | 'Update') => fireEvent.click(screen.getByText(label, { selector: 'button[type=submit]' }));

describe('the day\'s legs', () => {
  it('shows a viewer the legs for everyone and those listing them, editors all, ordered by departure', async () => {
    const { store, tables } = memoryTravelStore();
    tables.legs.seed(
      { id: 'late', tour_id: 'tour', venue_id: 'day', travel_type: 'train', origin_name: 'Oslo S', destination_name: 'Bergen', departure_time: '15:00', visibility_mode: 'everyone' },
      { id: 'early', tour_id: 'tour', venue_id: 'day', travel_type: 'car', origin_name: 'Hotel', destination_name: 'Venue', departure_time: '09:00', visibility_mode: 'selected_users', visible_user_ids: ['v'] },
      { id: 'private', tour_id: 'tour', venue_id: 'day', travel_type: 'flight', origin_name: 'OSL', destination_name: 'LHR', visibility_mode: 'selected_users', visible_user_ids: ['other'] },
      { id: 'elsewhere', tour_id: 'tour', venue_id: 'other-day', origin_name: 'X', destination_name: 'Y' },
    );
    renderSection(<TravelInfoSection {...props({ currentUser: viewer, userPermission: 'viewer' })} />, store);
    await screen.findByText('Hotel → Venue');
    expect(screen.getAllByText(/ → /).map((line) => line.textContent)).toEqual(['Hotel → Venue', 'Oslo S → Bergen']);
    expect(screen.queryByText('OSL → LHR')).toBeNull();
    expect(screen.queryByText('Add Travel Info')).toBeNull();
    expect(screen.queryByTitle('Delete')).toBeNull();
    cleanup();

    renderSection(<TravelInfoSection {...props()} />, store);
    expect(await screen.findByText('OSL → LHR')).toBeTruthy();
    expect(screen.getAllByTestId('travel-leg')).toHaveLength(3);
    expect(screen.getByText('Add Travel Info')).toBeTruthy();
  });

  it('shows times, duration with the zone difference and the document link of a leg', async () => {
    const { store, tables } = memoryTravelStore();
    tables.legs.seed({
      tour_id: 'tour', venue_id: 'day', travel_type: 'flight', flight_number: 'BA117', airline_name: 'British Airways', booking_reference: 'XY12',
      origin_name: 'LHR', destination_name: 'JFK', departure_time: '10:00', departure_timezone: 'BST', departure_date_offset: 'day_of',
      arrival_time: '13:00', arrival_timezone: 'EDT', arrival_date_offset: 'day_after', estimated_duration_minutes: 480, timezone_difference: -5,
      file_url: 'http://backend/storage/v1/object/authenticated/uploads/ticket.pdf', file_name: 'ticket.pdf',
    });
    renderSection(<TravelInfoSection {...props()} />, store);
    expect(await screen.findByText('Depart: 10:00 BST (day of)')).toBeTruthy();
    expect(screen.getByText('Arrive: 13:00 EDT (day after)')).toBeTruthy();
    expect(screen.getByText('Est. duration: 8h 0m (Time diff: -5h)')).toBeTruthy();
    expect(screen.getByText('Ref: XY12')).toBeTruthy();
    fireEvent.click(screen.getByText('📎 ticket.pdf'));
    await waitFor(() => expect(store.openStoredFile).toHaveBeenCalledWith('http://backend/storage/v1/object/authenticated/uploads/ticket.pdf', 'ticket.pdf'));
  });
});

describe('saving a leg and its schedule item', () => {
  it('links no item without times, one "Flight: LHR → JFK" item once it departs at 10:00, and a new one after that item was deleted', async () => {
    const { store, tables } = memoryTravelStore();
    renderSection(<TravelInfoSection {...props()} />, store);
    fireEvent.click(await screen.findByText('Add Travel Info'));
    fireEvent.click(screen.getByText('Plane'));
    type('Origin name', 'LHR');
    type('Destination name', 'JFK');
    submit('Add');
    await screen.findByText('LHR → JFK');
    expect(tables.legs.all()).toHaveLength(1);
    expect(tables.legs.all()[0]).toMatchObject({ travel_type: 'flight', departure_time: null, date: '2026-06-10', uploaded_by: 'ed', visible_user_ids: [] });
    expect(tables.scheduleItems.rows.size).toBe(0);

    fireEvent.click(screen.getByTitle('Edit'));
    type('Departure', '10:00');
    submit('Update');
    await waitFor(() => expect(tables.scheduleItems.rows.size).toBe(1));
    const [item] = tables.scheduleItems.all();
    expect(item).toMatchObject({ tour_id: 'tour', venue_id: 'day', title: 'Flight: LHR → JFK', start_time: '10:00', item_type: 'travel' });
    await waitFor(() => expect(tables.legs.all()[0]?.linked_schedule_item_id).toBe(item!.id));

    tables.scheduleItems.rows.clear();
    fireEvent.click(await screen.findByTitle('Edit'));
    submit('Update');
    await waitFor(() => expect(tables.scheduleItems.rows.size).toBe(1));
    const [relinked] = tables.scheduleItems.all();
    expect(relinked).toMatchObject({ tour_id: 'tour', venue_id: 'day', title: 'Flight: LHR → JFK', start_time: '10:00' });
    expect(relinked!.id).not.toBe(item!.id);
    await waitFor(() => expect(tables.legs.all()[0]?.linked_schedule_item_id).toBe(relinked!.id));
  });

  it('moves the arrival with departure and duration until it is typed', async () => {
    const { store } = memoryTravelStore();
    renderSection(<TravelInfoSection {...props()} />, store);
    fireEvent.click(await screen.findByText('Add Travel Info'));
    fireEvent.click(screen.getByText('Train'));
    type('Departure', '23:30');
    type('Hours', '1');
    type('Minutes', '30');
    expect(field('Arrival').value).toBe('01:00');
    expect((screen.getAllByLabelText('Day')[1] as HTMLSelectElement).value).toBe('day_after');
    type('Arrival', '02:10');
    type('Minutes', '45');
    expect(field('Arrival').value).toBe('02:10');
  });
});

describe('the flight look-up', () => {
  const invoker = (answer: () => Promise<{ data: unknown; error: unknown }>): FunctionsInvoker => ({ invoke: vi.fn(answer) });

  it('fills a route without times and asks for them', async () => {
    const { store } = memoryTravelStore();
    const functions = invoker(async () => ({ data: { status: 'route_only', departure_airport: 'LHR', departure_city: 'London', departure_country: 'UK', arrival_airport: 'JFK', arrival_city: 'New York', departure_time: null }, error: null }));
    store.lookupFlight.mockImplementation((body) => createEdgeFunctionInvoker(() => functions)('flight-lookup', body));
    renderSection(<TravelInfoSection {...props()} />, store);
    fireEvent.click(await screen.findByText('Add Travel Info'));
    fireEvent.click(screen.getByText('Plane'));
    type('Flight Number', 'ba 117');
    expect(field('Flight Number').value).toBe('BA 117');
    fireEvent.click(screen.getByTitle('Look up flight'));
    expect(await screen.findByText('Times not available - please enter manually')).toBeTruthy();
    expect(functions.invoke).toHaveBeenCalledWith('flight-lookup', { body: { flight_number: 'BA117', date: '2026-06-10' } });
    expect(field('Origin name').value).toBe('LHR');
    expect(field('Origin address').value).toBe('LHR - London, UK');
    expect(field('Destination address').value).toBe('JFK - New York');
    expect(field('Departure').value).toBe('');
  });

  it('names the missing provider setting when the backend has none', async () => {
    const { store } = memoryTravelStore();
    const refusal = 'The flight data provider is not configured (set TOURVANE_FLIGHT_PROVIDER_URL)';
    const message = 'The flight data provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_FLIGHT_PROVIDER_URL.';
    const functions = invoker(async () => ({ data: null, error: Object.assign(new Error('Edge Function returned a non-2xx status code'), { context: new Response(JSON.stringify({ error: refusal }), { status: 503 }) }) }));
    store.lookupFlight.mockImplementation((body) => createEdgeFunctionInvoker(() => functions)('flight-lookup', body));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderSection(<TravelInfoSection {...props()} />, store);
    fireEvent.click(await screen.findByText('Add Travel Info'));
    fireEvent.click(screen.getByText('Plane'));
    type('Flight Number', 'BA117');
    fireEvent.click(screen.getByTitle('Look up flight'));
    expect(await screen.findByText(message)).toBeTruthy();
  });
});

describe('deleting a leg', () => {
  function withLinkedLeg() {
    const { store, tables } = memoryTravelStore();
    tables.scheduleItems.seed({ id: 'item', tour_id: 'tour', venue_id: 'day', title: 'Drive: A → B' });
    tables.legs.seed({ id: 'leg', tour_id: 'tour', venue_id: 'day', travel_type: 'car', origin_name: 'A', destination_name: 'B', linked_schedule_item_id: 'item' });
    return { store, tables };
  }

  it.each([
    ['declined', [false], true, true],
    ['confirmed, keeping the item', [true, false], false, true],
    ['confirmed with the item', [true, true], false, false],
  ])('%s', async (_case, answers, legKept, itemKept) => {
    const { store, tables } = withLinkedLeg();
    const { confirm } = renderSection(<TravelInfoSection {...props()} />, store, [...answers]);
    fireEvent.click(await screen.findByTitle('Delete'));
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(answers.length));
    await waitFor(() => expect(tables.legs.rows.has('leg')).toBe(legKept));
    expect(tables.scheduleItems.rows.has('item')).toBe(itemKept);
    expect(confirm.mock.calls[0]?.[0]).toMatchObject({ title: 'Delete Travel Info', message: 'Delete this travel info?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true });
    if (answers.length > 1) {
      expect(confirm.mock.calls[1]?.[0]).toMatchObject({ title: 'Delete Schedule Item', message: 'Also delete the linked schedule item?', confirmText: 'Yes, Delete', cancelText: 'No, Keep It' });
    }
  });
});

describe('automatic values of a new leg', () => {
  it('asks for the driving time 800 ms after the last change of the addresses, and the assistant when routing fails', async () => {
    const { store } = memoryTravelStore();
    store.getDirections.mockResolvedValue({ data: null, error: { message: 'No route found' } });
    store.invokeLLM.mockImplementation(async (args) => ((args as { prompt: string }).prompt.startsWith('Calculate') ? { duration_minutes: 135 } : { timezone: 'nope' }));
    renderSection(<TravelInfoSection {...props()} />, store);
    fireEvent.click(await screen.findByText('Add Travel Info'));
    vi.useFakeTimers();
    type('Origin address', 'Karl Johans gate 1, Oslo');
    type('Destination address', 'Bryggen, Bergen');
    await act(() => vi.advanceTimersByTimeAsync(500));
    type('Destination address', 'Bryggen 1, Bergen');
    await act(() => vi.advanceTimersByTimeAsync(799));
    expect(store.getDirections).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    vi.useRealTimers();
    await waitFor(() => expect(field('Hours').value).toBe('2'));
    expect(field('Minutes').value).toBe('15');
    expect(store.getDirections).toHaveBeenCalledTimes(1);
    expect(store.getDirections).toHaveBeenCalledWith({ origin: 'Karl Johans gate 1, Oslo', destination: 'Bryggen 1, Bergen' });
  });

  it('sets both zones from the day\'s venue when the form opens, keeping only known abbreviations', async () => {
    const { store, tables } = memoryTravelStore();
    tables.venueDetails.seed({ tour_id: 'tour', venue_id: 'day', address: 'Zepp DiverCity, Koto City' });
    store.invokeLLM.mockResolvedValue({ timezone: 'JST' });
    renderSection(<TravelInfoSection {...props()} />, store);
    await waitFor(() => expect(store.venueDetails.filter).toHaveBeenCalled());
    fireEvent.click(await screen.findByText('Add Travel Info'));
    await waitFor(() => expect((screen.getAllByLabelText('Zone')[0] as HTMLSelectElement).value).toBe('JST'));
    expect((screen.getAllByLabelText('Zone')[1] as HTMLSelectElement).value).toBe('JST');
    expect(store.invokeLLM).toHaveBeenCalledWith(expect.objectContaining({ prompt: expect.stringContaining('Location: Zepp DiverCity, Koto City') }));
  });
});

describe('reading a travel document', () => {
  it('makes one unlinked travel item per leg, with the airports\' duration for a flight without one, and keeps the document on a new leg', async () => {
    const { store, tables } = memoryTravelStore();
    store.invokeLLM.mockResolvedValue({
      schedule_items: [
        { title: 'Flight: LHR → JFK', start_time: '10:00', end_time: '13:00', item_type: 'travel', estimated_duration_minutes: null, departure_timezone: 'BST', arrival_timezone: 'EDT', description: 'Seat 14A' },
        { title: 'Flight: JFK → LAX', start_time: '15:00', end_time: '18:20', item_type: 'travel', estimated_duration_minutes: 380 },
        { title: 'Train: Union Station → Anaheim', start_time: '20:00', end_time: '20:50', item_type: 'travel' },
      ],
      remaining_details: 'Passenger: A. Smith',
    });
    const { confirm } = renderSection(<TravelInfoSection {...props()} />, store, [true]);
    fireEvent.click(await screen.findByText('Add Travel Info'));
    const file = new File(['%PDF'], 'eticket.pdf', { type: 'application/pdf' });
    fireEvent.change(screen.getByTestId('travel-document-input'), { target: { files: [file] } });
    await waitFor(() => expect(tables.legs.rows.size).toBe(1));
    expect(confirm.mock.calls[0]?.[0]).toMatchObject({ title: 'Save to Attachments', message: 'Would you like to save this file to attachments?', confirmText: 'Yes', cancelText: 'No' });
    expect(tables.attachments.all()[0]).toMatchObject({ file_name: 'eticket.pdf', file_type: 'application/pdf', uploaded_by: 'ed@example.test', description: 'Travel document' });
    const items = tables.scheduleItems.all();
    expect(items.map((item) => [item.title, item.estimated_duration_minutes])).toEqual([
      ['Flight: LHR → JFK', 480],
      ['Flight: JFK → LAX', 380],
      ['Train: Union Station → Anaheim', null],
    ]);
    expect(items[0]).toMatchObject({ departure_timezone: 'BST', arrival_timezone: 'EDT', item_type: 'travel', tour_id: 'tour', venue_id: 'day' });
    expect(tables.legs.all()[0]).toMatchObject({ details: 'Passenger: A. Smith', file_name: 'eticket.pdf', file_url: 'http://backend/storage/v1/object/authenticated/uploads/eticket.pdf', uploaded_by: 'ed' });
    expect(tables.legs.all()[0]?.linked_schedule_item_id).toBeUndefined();
    expect(store.invokeLLM).toHaveBeenCalledWith(expect.objectContaining({ file_urls: ['http://backend/storage/v1/object/authenticated/uploads/eticket.pdf'] }));
    expect(within(await screen.findByTestId('travel-leg')).getByText('📎 eticket.pdf')).toBeTruthy();
  });
});

describe('road legs and their vehicles', () => {
  it('says how to add vehicles when the tour has none, and saves "Road" without a vehicle as "other"', async () => {
    const { store, tables } = memoryTravelStore();
    renderSection(<TravelInfoSection {...props()} />, store);
    fireEvent.click(await screen.findByText('Add Travel Info'));
    fireEvent.click(screen.getByText('Road'));
    expect(screen.getByText('No vehicles on this tour yet. Open the Fleet pill at the top of the tour page to add them.')).toBeTruthy();
    type('Origin name', 'Hotel');
    submit('Add');
    await waitFor(() => expect(tables.legs.all()[0]?.travel_type).toBe('other'));
  });

  it('hands the chosen coach with its default avoidances to the vehicle steps after the save and routes the new rows', async () => {
    const { store, tables } = memoryTravelStore();
    tables.fleet.seed({ id: 'coach', tour_id: 'tour', snapshot: { name: 'Nightliner', vehicle_type: 'coach', default_avoid_tolls: true } });
    const routing = {
      requestLegRoute: vi.fn(async () => ({ duration_sec: 3600 })),
      syncLegVehicles: vi.fn(async (legId: string) => {
        tables.legVehicles.seed({ id: 'row-1', travel_info_id: legId, tour_fleet_id: 'coach' });
        return { addedIds: ['row-1'] };
      }),
      routeLegVehicles: vi.fn(async () => undefined),
      syncLegTimes: vi.fn(async () => ({ changed: false, minutes: null, arrivalTime: null })),
    };
    Object.assign(store, { vehicleRouting: routing });
    renderSection(<TravelInfoSection {...props()} />, store);
    fireEvent.click(await screen.findByText('Add Travel Info'));
    fireEvent.click(screen.getByText('Road'));
    fireEvent.click(await screen.findByText('Nightliner'));
    expect(screen.getByText('✓ Tolls')).toBeTruthy();
    expect(screen.getByText('Avoid on this leg')).toBeTruthy();
    submit('Add');
    await waitFor(() => expect(routing.routeLegVehicles).toHaveBeenCalled());
    const leg = tables.legs.all()[0]!;
    expect(leg.travel_type).toBe('bus');
    expect(routing.syncLegVehicles).toHaveBeenCalledWith(leg.id, ['coach'], { avoid_tolls: true, avoid_motorways: false, avoid_ferries: false });
    expect(routing.routeLegVehicles).toHaveBeenCalledWith(expect.objectContaining({ id: leg.id }), ['row-1']);
  });
});
