import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import ArtistManagement from './ArtistManagement';
import { ArtistStoreContext, type ArtistStore } from './artistStore';
import { memoryArtistStore } from './testing';

// A loaded machine may take more than the default second to draw a page.
configure({ asyncUtilTimeout: 10_000 });

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock('../../foundation/ui/toaster', () => ({ toast }));

const owner = { id: 'u1', email: 'owner@example.com', full_name: 'Olive Owner', role: 'admin' };

function renderPage(store: ArtistStore) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <ArtistStoreContext.Provider value={store}>
        <MemoryRouter>
          <ArtistManagement />
        </MemoryRouter>
      </ArtistStoreContext.Provider>
    </QueryClientProvider>,
  );
}

function seeded() {
  const made = memoryArtistStore(owner);
  const { records } = made;
  records.Artist.rows.push(
    { id: 'a1', name: 'The Band', owner_email: 'OWNER@example.com', created_at: '', updated_at: '' },
    { id: 'a2', name: 'Other Act', owner_email: 'owner@example.com', created_at: '', updated_at: '' },
    { id: 'a3', name: 'Not Mine', owner_email: 'someone@example.com', created_at: '', updated_at: '' },
  );
  records.CrewMember.rows.push({ id: 'c1', artist_name: 'The Band', crew_name: 'Sam', created_at: '', updated_at: '' });
  records.Tour.rows.push(
    { id: 't1', artist_name: 'The Band', status: 'planning', created_at: '', updated_at: '' },
    { id: 't2', artist_name: 'The Band', status: 'completed', created_at: '', updated_at: '' },
    { id: 't3', artist_name: 'The Band', status: 'deleted', created_at: '', updated_at: '' },
  );
  return made;
}

const tile = (name: string) => screen.getByRole('button', { name: `Open ${name}` }).closest('[data-testid="roster-tile"]') as HTMLElement;

beforeEach(() => {
  vi.spyOn(window, 'confirm').mockImplementation(async () => true);
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

describe('ArtistManagement roster', () => {
  it('shows the owned artists sorted, with counters and tile lines', async () => {
    const { store } = seeded();
    renderPage(store);
    await screen.findByRole('button', { name: 'Open The Band' });
    expect(screen.getAllByTestId('roster-tile').map((element) => within(element).getByRole('button', { name: /^Open/ }).textContent)).toEqual([
      expect.stringContaining('Other Act'),
      expect.stringContaining('The Band'),
    ]);
    expect(within(tile('The Band')).getByText('1 crew · 2 tours')).toBeTruthy();
    expect(within(tile('Other Act')).getByText('0 crew')).toBeTruthy();
    const counter = (label: string) => screen.getByText(label).nextElementSibling?.textContent;
    expect([counter('Artists'), counter('Crew'), counter('Active tours')]).toEqual(['2', '1', '1']);
    fireEvent.change(screen.getByPlaceholderText('Search artists...'), { target: { value: 'band' } });
    expect(screen.getAllByTestId('roster-tile')).toHaveLength(1);
  });

  it('a failing backend read says it failed, is logged, and Try again reads again', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { store } = seeded();
    const working = store.serverArtistsOwnedBy;
    store.serverArtistsOwnedBy = vi.fn(async () => Promise.reject(new Error('boom')));
    renderPage(store);
    expect((await screen.findByRole('alert')).textContent).toBe('Could not load your artists. Check your connection and try again.');
    expect(screen.queryByText('No artists yet — click "+ New artist" to add one.')).toBeNull();
    expect(error).toHaveBeenCalledWith('[ArtistManagement] Could not fetch owned artists from Supabase:', expect.any(Error));
    store.serverArtistsOwnedBy = working;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await screen.findByRole('button', { name: 'Open The Band' });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('without a backend session the device\'s artists are listed', async () => {
    const { store, records } = seeded();
    store.serverArtistsOwnedBy = vi.fn(async () => null);
    records.Artist.rows.push({ id: 'a4', name: 'Only Here', owner_email: 'owner@example.com', created_at: '', updated_at: '' });
    renderPage(store);
    await screen.findByRole('button', { name: 'Open Only Here' });
    expect(screen.getAllByTestId('roster-tile')).toHaveLength(3);
  });

  it('creates an artist owned by the user with an admin membership', async () => {
    const { store, records } = seeded();
    renderPage(store);
    await screen.findByRole('button', { name: 'Open The Band' });
    fireEvent.click(screen.getByRole('button', { name: /New artist/ }));
    fireEvent.change(screen.getByLabelText('Artist name'), { target: { value: 'Fresh Act' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Success!', { description: 'Artist created successfully.' }));
    const created = records.Artist.rows.find((artist) => artist.name === 'Fresh Act');
    expect(created).toMatchObject({ owner_email: 'owner@example.com' });
    expect(records.ArtistMember.rows).toEqual([expect.objectContaining({ artist_id: created?.id, user_id: 'u1', role: 'admin' })]);
    await screen.findByRole('button', { name: 'Open Fresh Act' });
  });

  it.each([
    ['name_taken', 'Artist name already exists', 'This artist already exists - please contact the admin to join the crew or try another name'],
    ['not_authorised', 'Not authorised', 'You need to be an admin of this artist to rename it.'],
    ['name_required', 'Name required', 'Please enter a name for the artist.'],
    ['connection refused', 'Error', 'connection refused'],
  ])('a rename failing with %s shows "%s"', async (code, title, description) => {
    const { store, records } = seeded();
    store.renameArtist = vi.fn(async () => Promise.reject(new Error(`rename failed: ${code}`)));
    renderPage(store);
    await screen.findByRole('button', { name: 'Open The Band' });
    fireEvent.click(within(tile('The Band')).getByRole('button', { name: 'Rename' }));
    expect(screen.getByText('Rename artist')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Artist name'), { target: { value: 'Other Act' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith(title, { description: code === 'connection refused' ? `rename failed: ${code}` : description }));
    expect(records.Artist.rows.find((artist) => artist.id === 'a1')?.name).toBe('The Band');
  });

  it('a rename goes through the backend procedure; tiles read tours and crew again under the new name', async () => {
    const { store } = seeded();
    renderPage(store);
    await screen.findByRole('button', { name: 'Open The Band' });
    fireEvent.click(within(tile('The Band')).getByRole('button', { name: 'Rename' }));
    fireEvent.change(screen.getByLabelText('Artist name'), { target: { value: 'The New Band' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByRole('button', { name: 'Open The New Band' });
    await within(tile('The New Band')).findByText('1 crew · 2 tours');
    expect(store.renameArtist).toHaveBeenCalledWith('a1', 'The New Band');
    expect(store.records.Artist.update).not.toHaveBeenCalled();
  });

  it('deleting asks first and removes only the artist', async () => {
    const { store, records } = seeded();
    renderPage(store);
    await screen.findByRole('button', { name: 'Open The Band' });
    fireEvent.click(within(tile('The Band')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(records.Artist.rows.some((artist) => artist.id === 'a1')).toBe(false));
    expect(window.confirm).toHaveBeenCalledWith('Delete Artist\n\nDelete The Band?');
    expect(records.CrewMember.rows).toHaveLength(1);
  });
});

describe('an artist the backend refused', () => {
  const refusal = {
    table: 'artists',
    id: 'a9',
    operation: 'create' as const,
    title: 'Artist "Night Owls"',
    kind: 'taken' as const,
    reason: 'An artist named "Night Owls" already exists',
    fix: 'Rename the artist to send it, or discard it.',
    message: 'duplicate key value violates unique constraint "artists_name_unique_idx"',
    waiting: [
      { table: 'artist_members', id: 'm9', label: 'an artist membership' },
      { table: 'tours', id: 't9', label: 'tour "Spring run"' },
    ],
  };

  function withRefusedArtist() {
    const made = seeded();
    const { store, records } = made;
    records.Artist.rows.push({ id: 'a9', name: 'Night Owls', owner_email: 'owner@example.com', created_at: '', updated_at: '' });
    records.Tour.rows.push({ id: 't9', artist_id: 'a9', artist_name: 'Night Owls', status: 'planning', created_at: '', updated_at: '' });
    // The backend never had it: online, only the device knows it.
    store.serverArtistsOwnedBy = vi.fn(async () => records.Artist.rows.filter((artist) => artist.id === 'a1' || artist.id === 'a2'));
    store.awaitsFirstSend = vi.fn(async (_table: string, id: string) => id === 'a9');
    store.refusedRecords = vi.fn(async () => (records.Artist.rows.some((artist) => artist.id === 'a9' && artist.name === 'Night Owls') ? [refusal] : []));
    return made;
  }

  it('is listed with what was refused, why, what waits for it and the way out', async () => {
    const { store } = withRefusedArtist();
    renderPage(store);
    const notice = await screen.findByTestId('refused-record');
    expect(notice.textContent).toBe(
      'Artist "Night Owls" could not be sent' +
        'An artist named "Night Owls" already exists.' +
        '2 records waiting for it: an artist membership, tour "Spring run".' +
        'Rename the artist to send it, or discard it.' +
        'RenameDiscard',
    );
    expect(within(tile('Night Owls')).getByText('Not sent')).toBeTruthy();
    expect(within(tile('The Band')).queryByText('Not sent')).toBeNull();
  });

  it('Rename renames it on the device with the copies of its name, not through the backend', async () => {
    const { store, records } = withRefusedArtist();
    renderPage(store);
    fireEvent.click(within(await screen.findByTestId('refused-record')).getByRole('button', { name: 'Rename' }));
    fireEvent.change(screen.getByLabelText('Artist name'), { target: { value: 'Night Owls Live' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByRole('button', { name: 'Open Night Owls Live' });
    await waitFor(() => expect(screen.queryByTestId('refused-record')).toBeNull());
    expect(store.renameArtist).not.toHaveBeenCalled();
    expect(records.Tour.rows.find((tour) => tour.id === 't9')).toMatchObject({ artist_name: 'Night Owls Live', artist_id: 'a9' });
  });

  it('Discard asks, naming what goes with it, and gives it up', async () => {
    const { store } = withRefusedArtist();
    renderPage(store);
    fireEvent.click(within(await screen.findByTestId('refused-record')).getByRole('button', { name: 'Discard' }));
    await waitFor(() => expect(store.discardRefused).toHaveBeenCalledWith('artists', 'a9'));
    expect(window.confirm).toHaveBeenCalledWith(
      'Discard artist\n\nDiscard artist "Night Owls" and the 2 records waiting for it? They were never sent and will be removed from this device.',
    );
  });
});

describe('the artist dialog', () => {
  async function openBand(store: ArtistStore) {
    renderPage(store);
    fireEvent.click(await screen.findByRole('button', { name: 'Open The Band' }));
    return screen.findByRole('dialog');
  }

  it('adds crew with an empty rate as 0 and an empty latitude as null', async () => {
    const { store, records } = seeded();
    const dialog = await openBand(store);
    fireEvent.mouseDown(within(dialog).getByRole('tab', { name: 'Crew' }));
    fireEvent.click(await within(dialog).findByRole('button', { name: /Add Crew/ }));
    fireEvent.change(within(dialog).getByLabelText('Crew Name *'), { target: { value: 'Alex' } });
    fireEvent.change(within(dialog).getByLabelText('Show Day Rate (£)'), { target: { value: '250.50' } });
    fireEvent.change(within(dialog).getByLabelText('Longitude (optional)'), { target: { value: '-0.12' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add Crew' }));
    await waitFor(() => expect(records.CrewMember.rows).toHaveLength(2));
    expect(records.CrewMember.rows[1]).toMatchObject({
      artist_name: 'The Band',
      crew_name: 'Alex',
      show_day_rate: 250.5,
      travel_day_rate: 0,
      per_diem_rate: 0,
      home_latitude: null,
      home_longitude: -0.12,
    });
  });

  it('saving contacts after deleting the second of three renumbers the rest 0 and 1', async () => {
    const { store, records } = seeded();
    records.ArtistContact.rows.push(
      { id: 'k1', artist_id: 'a1', name: 'Ann', role: 'Agent', sort_order: 0, created_at: '', updated_at: '' },
      { id: 'k2', artist_id: 'a1', name: 'Bob', role: 'PR', sort_order: 1, created_at: '', updated_at: '' },
      { id: 'k3', artist_id: 'a1', name: 'Cat', role: 'Label', sort_order: 2, created_at: '', updated_at: '' },
    );
    const dialog = await openBand(store);
    fireEvent.mouseDown(within(dialog).getByRole('tab', { name: 'Contacts' }));
    await within(dialog).findByText('Bob');
    const bob = within(dialog).getByText('Bob').closest('[data-testid="contact-row"]') as HTMLElement;
    fireEvent.click(within(bob).getByRole('button', { name: 'Delete contact' }));
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Save Contacts' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Saved', { description: 'Contacts updated.' }));
    expect(records.ArtistContact.rows.map((row) => [row.name, row.sort_order])).toEqual([
      ['Ann', 0],
      ['Cat', 1],
    ]);
  });

  it('bank details stay masked after a wrong password and can be saved while masked', async () => {
    const { store } = seeded();
    store.verifyPassword = vi.fn(async () => false);
    store.bank.read = vi.fn(async () => ({
      id: 'b1',
      artist_id: 'a1',
      bank_account_name: 'Band Ltd',
      bank_sort_code: '11-22-33',
      bank_account_number: '12345678',
      bank_iban: '',
      bank_swift_bic: '',
    }));
    const dialog = await openBand(store);
    fireEvent.mouseDown(within(dialog).getByRole('tab', { name: 'Bank & Invoicing details' }));
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Show' }));
    const password = await screen.findByPlaceholderText('Enter your password');
    fireEvent.change(password, { target: { value: 'wrong' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify' }));
    await screen.findByText('Incorrect password');
    expect((screen.getByPlaceholderText('Enter your password') as HTMLInputElement).value).toBe('');
    expect(store.bank.read).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    const iban = within(dialog).getByLabelText('IBAN') as HTMLInputElement;
    expect(iban.type).toBe('password');
    fireEvent.change(iban, { target: { value: 'GB00TEST' } });
    fireEvent.change(within(dialog).getByLabelText('Payment terms (days)'), { target: { value: '30' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Bank & Invoicing' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Saved', { description: 'Bank details updated.' }));
    // The fields not typed keep what the backend holds.
    expect(store.bank.save).toHaveBeenCalledWith(expect.objectContaining({ id: 'b1', bank_account_name: 'Band Ltd', bank_iban: 'GB00TEST' }));
    expect(store.records.Artist.update).toHaveBeenCalledWith('a1', expect.objectContaining({ payment_terms_days: 30, billing_name: null }));
  });

  it('an invite whose answer has no member gives the modules to the invited member only', async () => {
    const { store } = seeded();
    const members = [
      { id: 'm1', user_id: 'u9', role: 'editor', profile_name: 'Someone Else', profile_email: 'else@example.com' },
      { id: 'm2', user_id: null, role: 'viewer', invited_email: 'new@example.com' },
    ];
    store.members.getArtistMembers = vi.fn(async () => members);
    const dialog = await openBand(store);
    await within(dialog).findByText('Someone Else');
    fireEvent.change(within(dialog).getByLabelText('Email'), { target: { value: 'NEW@example.com' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Invite' }));
    // Without an answer nothing is known about a mail, so none is claimed.
    await waitFor(() =>
      expect(toast.success).toHaveBeenCalledWith('Invited', { description: 'NEW@example.com is invited to this artist as viewer and stays pending until someone signs up or signs in with that address.' }),
    );
    expect(store.members.setModuleAccess).toHaveBeenCalledTimes(1);
    expect(store.members.setModuleAccess).toHaveBeenCalledWith('m2', ['budgeting', 'on_the_road', 'tourvane', 'riders', 'advance']);
    expect(within(dialog).getByText('Pending - joins when they sign in with this address')).toBeTruthy();
  });
});

describe('access requests tab', () => {
  it('approving an editor request grants editor and moves it under resolved', async () => {
    const { store, records } = seeded();
    records.ArtistAccessRequest.rows.push({
      id: 'r1',
      artist_id: 'a1',
      artist_name: 'The Band',
      requester_user_email: 'fan@example.com',
      requester_user_name: 'Fan',
      requested_role: 'editor',
      message: 'Let me in',
      status: 'pending',
      created_at: '2027-03-05T15:04:00.000Z',
      updated_at: '',
    });
    renderPage(store);
    fireEvent.mouseDown(await screen.findByRole('tab', { name: 'Access Requests' }));
    await screen.findByText('Pending Requests (1)');
    fireEvent.click(screen.getByRole('button', { name: 'Approve' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Access request approved!'));
    expect(records.ArtistUserPermission.rows).toEqual([
      expect.objectContaining({ user_email: 'fan@example.com', artist_id: 'a1', permission_level: 'editor', assigned_by_email: 'owner@example.com' }),
    ]);
    expect(records.ArtistAccessRequest.rows[0]).toMatchObject({ status: 'approved', resolved_by_user_email: 'owner@example.com' });
    await screen.findByText('Pending Requests (0)');
    expect(screen.getByTestId('resolved-request').textContent).toContain('approved');
  });
});
