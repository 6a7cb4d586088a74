import { cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { ShowDateRecord } from '../../store/entityMap';
import { AccommodationSection, type AccommodationSectionProps } from './AccommodationSection';
import { memoryTravelStore } from './testing/memoryTravelStore';
import { renderSection } from './testing/renderSection';

afterEach(cleanup);

const days = [
  ['jun10', '2026-06-10'],
  ['jun11', '2026-06-11'],
  ['jun12', '2026-06-12'],
  ['jun13', '2026-06-13'],
  ['jun20', '2026-06-20'],
].map(([id, date]) => ({ id, date, tour_id: 'tour', name: 'Show ' + date, city: 'Oslo', created_at: '', updated_at: '' }) as ShowDateRecord);

const editor = { id: 'ed', email: 'ed@example.test' };
const viewer = { id: 'v', email: 'v@example.test' };

function setUp() {
  const { store, tables } = memoryTravelStore();
  tables.stays.seed({ id: 'nord', tour_id: 'tour', venue_id: 'jun10', property_name: 'Hotel Nord', address: '1 Nordgata, Oslo', check_in_date: '2026-06-10', check_out_date: '2026-06-13', number_of_rooms: 2 });
  tables.showDates.seed(...days);
  return { store, tables };
}

function props(day: ShowDateRecord, overrides: Partial<AccommodationSectionProps> = {}): AccommodationSectionProps {
  return {
    tour: { budget_currency: 'EUR' },
    tourId: 'tour',
    venueId: day.id,
    lightMode: false,
    venues: days,
    currentUser: editor,
    allUsers: [editor, viewer],
    userPermission: 'editor',
    currentVenueDate: day.date,
    ...overrides,
  };
}

const dayNamed = (id: string) => days.find((day) => day.id === id)!;

describe('the hotels of a day', () => {
  it.each([
    ['jun10', true, false],
    ['jun11', true, true],
    ['jun12', true, true],
    ['jun13', false, false],
  ])('on %s the stay from 10 to 13 June shows: %s, inherited: %s', async (id, shows, inherited) => {
    const { store } = setUp();
    renderSection(<AccommodationSection {...props(dayNamed(id))} />, store);
    if (shows) {
      expect(await screen.findByText('Hotel Nord')).toBeTruthy();
      expect(screen.queryByText('(Staying here from previous date)') !== null).toBe(inherited);
      expect(screen.queryByText('Hide from this date') !== null).toBe(inherited);
    } else {
      expect(await screen.findByText('No accommodation yet')).toBeTruthy();
    }
  });

  it('hides the stay on 11 June only, lists it there as hidden, and unhides it', async () => {
    const { store, tables } = setUp();
    renderSection(<AccommodationSection {...props(dayNamed('jun11'))} />, store);
    fireEvent.click(await screen.findByText('Hide from this date'));
    expect(await screen.findByText('Hotel Nord (hidden from this date)')).toBeTruthy();
    expect(tables.stays.rows.get('nord')?.excluded_dates).toBe('2026-06-11');
    cleanup();

    for (const id of ['jun10', 'jun12']) {
      renderSection(<AccommodationSection {...props(dayNamed(id))} />, store);
      expect(await screen.findByText('Hotel Nord')).toBeTruthy();
      expect(screen.queryByText(/hidden from this date/)).toBeNull();
      cleanup();
    }

    renderSection(<AccommodationSection {...props(dayNamed('jun11'))} />, store);
    fireEvent.click(await screen.findByText('Unhide'));
    expect(await screen.findByText('Hotel Nord')).toBeTruthy();
    expect(tables.stays.rows.get('nord')?.excluded_dates).toBe('');
  });

  it('copies a stay to 20 June as a stay from 20 to 23 June', async () => {
    const { store, tables } = setUp();
    renderSection(<AccommodationSection {...props(dayNamed('jun10'))} />, store);
    fireEvent.click(await screen.findByTitle('Copy to dates'));
    const dialog = await screen.findByRole('dialog');
    fireEvent.click(within(dialog).getByLabelText(/Show 2026-06-20/));
    fireEvent.click(within(dialog).getByText('Copy to 1 date'));
    await waitFor(() => expect(tables.stays.rows.size).toBe(2));
    const copy = tables.stays.all().find((stay) => stay.id !== 'nord');
    expect(copy).toMatchObject({ venue_id: 'jun20', property_name: 'Hotel Nord', check_in_date: '2026-06-20', check_out_date: '2026-06-23', number_of_rooms: 2 });
  });

  it('shows a viewer the stays for everyone and those listing them, without editing controls', async () => {
    const { store, tables } = setUp();
    tables.stays.seed(
      { id: 'crew', tour_id: 'tour', venue_id: 'jun10', property_name: 'Crew Inn', visibility_mode: 'selected_users', visible_user_ids: ['v'] },
      { id: 'band', tour_id: 'tour', venue_id: 'jun10', property_name: 'Band Suites', visibility_mode: 'selected_users', visible_user_ids: ['someone'] },
    );
    renderSection(<AccommodationSection {...props(dayNamed('jun10'), { currentUser: viewer, userPermission: 'viewer' })} />, store);
    expect(await screen.findByText('Crew Inn')).toBeTruthy();
    expect(screen.getByText('Hotel Nord')).toBeTruthy();
    expect(screen.queryByText('Band Suites')).toBeNull();
    expect(screen.queryByText('Add')).toBeNull();
    expect(screen.queryByTitle('Delete')).toBeNull();
  });

  it('deletes a stay only after the confirmation', async () => {
    const { store, tables } = setUp();
    const { confirm } = renderSection(<AccommodationSection {...props(dayNamed('jun10'))} />, store, [false, true]);
    fireEvent.click(await screen.findByTitle('Delete'));
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(confirm.mock.calls[0]?.[0]).toMatchObject({ title: 'Delete Accommodation', message: 'This will remove the accommodation from all dates in the stay. Continue?', confirmText: 'Delete', destructive: true });
    expect(tables.stays.rows.has('nord')).toBe(true);
    fireEvent.click(screen.getByTitle('Delete'));
    await waitFor(() => expect(tables.stays.rows.has('nord')).toBe(false));
    expect(await screen.findByText('No accommodation yet')).toBeTruthy();
  });
});

describe('the distance from the venue', () => {
  const routing = (body: Record<string, unknown>) =>
    Promise.resolve({ data: body.mode === 'walking' ? { duration_minutes: 10, distance_km: 0.8 } : { duration_minutes: 4, distance_km: 0.8 }, error: null });

  it.each([
    ['EUR', '0.8 km from venue · 10 min walk · 4 min drive'],
    ['USD', '0.5 mi from venue · 10 min walk · 4 min drive'],
  ])('reads for a tour budgeted in %s: %s', async (currency, line) => {
    const { store, tables } = setUp();
    tables.venueDetails.seed({ tour_id: 'tour', venue_id: 'jun10', address: 'Rockefeller, Oslo' });
    store.getDirections.mockImplementation(routing);
    renderSection(<AccommodationSection {...props(dayNamed('jun10'), { tour: { budget_currency: currency } })} />, store);
    expect(await screen.findByText(line)).toBeTruthy();
    expect(store.getDirections).toHaveBeenCalledWith({ origin: '1 Nordgata, Oslo', destination: 'Rockefeller, Oslo', mode: 'walking' });
  });

  it('measures to the first venue detail the user may see, not to a hiding record', async () => {
    const { store, tables } = setUp();
    tables.venueDetails.seed(
      { id: 'a-hide', tour_id: 'tour', venue_id: 'jun10', visibility_mode: 'canonical_hidden', address: 'Hidden Hall' },
      { id: 'b-own', tour_id: 'tour', venue_id: 'jun10', address: 'Rockefeller, Oslo' },
    );
    store.getDirections.mockImplementation(routing);
    renderSection(<AccommodationSection {...props(dayNamed('jun10'))} />, store);
    await screen.findByText(/from venue/);
    expect(store.getDirections.mock.calls.map(([body]) => body.destination)).toEqual(['Rockefeller, Oslo', 'Rockefeller, Oslo']);
  });

  it('asks for a venue address without one, and says when it cannot calculate', async () => {
    const { store, tables } = setUp();
    renderSection(<AccommodationSection {...props(dayNamed('jun10'))} />, store);
    expect(await screen.findByText('Set a venue address to see distance')).toBeTruthy();
    cleanup();
    tables.venueDetails.seed({ tour_id: 'tour', venue_id: 'jun10', address: 'Nowhere' });
    store.getDirections.mockImplementation(() => Promise.resolve({ data: null, error: { message: 'No route found' } }));
    renderSection(<AccommodationSection {...props(dayNamed('jun10'))} />, store);
    expect(await screen.findByText("Couldn't calculate distance", {}, { timeout: 5000 })).toBeTruthy();
  });
});

describe('the hotel form', () => {
  it('saves a new stay entered on the day with its nights, and looks up its position', async () => {
    const { store, tables } = setUp();
    renderSection(<AccommodationSection {...props(dayNamed('jun12'))} />, store);
    fireEvent.click(await screen.findByText('Add'));
    expect((screen.getByLabelText('Check-in') as HTMLInputElement).value).toBe('2026-06-12');
    fireEvent.change(screen.getByPlaceholderText('Hotel name'), { target: { value: 'Thon Opera' } });
    fireEvent.change(screen.getByLabelText('Address'), { target: { value: 'Dronning Eufemias gate 4' } });
    fireEvent.change(screen.getByLabelText('Check-out'), { target: { value: '2026-06-14' } });
    fireEvent.change(screen.getByLabelText('Rooms'), { target: { value: '3' } });
    fireEvent.click(screen.getByText('Add', { selector: 'button[type=submit]' }));
    await waitFor(() => expect(tables.stays.rows.size).toBe(2));
    const saved = tables.stays.all().find((stay) => stay.id !== 'nord');
    expect(saved).toMatchObject({ venue_id: 'jun12', property_name: 'Thon Opera', check_in_date: '2026-06-12', check_out_date: '2026-06-14', number_of_rooms: 3, phone: '', visibility_mode: 'everyone', visible_user_ids: [] });
    expect(store.geocodeIfMissing).toHaveBeenCalledWith(expect.objectContaining({ address: 'Dronning Eufemias gate 4' }));
  });

  it('refuses selected users with nobody chosen', async () => {
    const { store, tables } = setUp();
    renderSection(<AccommodationSection {...props(dayNamed('jun12'))} />, store);
    fireEvent.click(await screen.findByText('Add'));
    fireEvent.click(screen.getByLabelText('Visible only to selected users'));
    fireEvent.click(screen.getByText('Add', { selector: 'button[type=submit]' }));
    expect(screen.getByText('⚠️ Select at least one user')).toBeTruthy();
    expect(tables.stays.rows.size).toBe(1);
  });

  it('fills address, phone and website by Auto-Fill, asking first about details another user saved', async () => {
    const { store } = setUp();
    store.lookupVenue
      .mockResolvedValueOnce({ data: { cached: true, source: 'user', address: 'Old address', phone: '+47 1' }, error: null })
      .mockResolvedValueOnce({ data: { address: 'Fresh address', website: 'https://thon.example' }, error: null });
    renderSection(<AccommodationSection {...props(dayNamed('jun12'))} />, store);
    fireEvent.click(await screen.findByText('Add'));
    fireEvent.change(screen.getByPlaceholderText('Hotel name'), { target: { value: 'Thon Opera' } });
    fireEvent.click(screen.getByText('Auto-Fill'));
    expect(await screen.findByText('Hotel Info Found')).toBeTruthy();
    expect(store.lookupVenue).toHaveBeenCalledWith({ venue_name: 'Thon Opera', city: 'Oslo', country: null, skip_cache: false, type: 'lodging' });
    fireEvent.click(screen.getByText('Refresh from Google'));
    await waitFor(() => expect((screen.getByLabelText('Address') as HTMLInputElement).value).toBe('Fresh address'));
    expect(store.lookupVenue).toHaveBeenLastCalledWith(expect.objectContaining({ skip_cache: true }));
    expect((screen.getByLabelText('Phone') as HTMLInputElement).value).toBe('');
  });
});
