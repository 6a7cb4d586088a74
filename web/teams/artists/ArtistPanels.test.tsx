import { cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FleetPanel } from './FleetPanel';
import { TaskTemplatesPanel } from './TaskTemplatesPanel';
import { UsersTab } from './UsersTab';
import { memoryArtistStore } from './testing';

// A loaded machine may take more than the default second to draw a panel.
configure({ asyncUtilTimeout: 10_000 });

const toast = vi.hoisted(() => Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() }));
vi.mock('../../foundation/ui/toaster', () => ({ toast }));

const user = { id: 'u1', email: 'owner@example.com' };

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('FleetPanel', () => {
  it('adds a vehicle, shows its summary, edits and archives it', async () => {
    const { store, records } = memoryArtistStore(user);
    render(<FleetPanel store={store} artistId="a1" />);
    await screen.findByText('No vehicles yet. Add your first — a van, truck, coach, or just the TM\'s car.');
    fireEvent.click(screen.getByRole('button', { name: /Add vehicle/ }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: ' Big Truck ' } });
    fireEvent.change(within(dialog).getByLabelText('Registration'), { target: { value: 'ab12 cde' } });
    expect((within(dialog).getByLabelText('Registration') as HTMLInputElement).value).toBe('AB12 CDE');
    fireEvent.change(within(dialog).getByLabelText('Type'), { target: { value: 'artic' } });
    fireEvent.change(within(dialog).getByLabelText('Height (m)'), { target: { value: '4' } });
    fireEvent.change(within(dialog).getByLabelText('Width (m)'), { target: { value: '2.55' } });
    fireEvent.change(within(dialog).getByLabelText('Length (m)'), { target: { value: '16.5' } });
    fireEvent.click(within(dialog).getByLabelText('Avoid tolls'));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Vehicle added'));
    const card = await screen.findByTestId('vehicle-card');
    expect(card.textContent).toContain('Artic · 4m × 2.55m × 16.5m');
    expect(card.textContent).toContain('Default avoids: tolls');
    expect(records.ArtistVehicle.rows[0]).toMatchObject({ artist_id: 'a1', name: 'Big Truck', vehicle_reg: 'AB12 CDE', weight_t: null, is_archived: false });

    fireEvent.click(within(card).getByRole('button', { name: 'Edit vehicle' }));
    const edit = await screen.findByRole('dialog');
    expect(within(edit).getByText('Edit vehicle')).toBeTruthy();
    fireEvent.change(within(edit).getByLabelText('Type'), { target: { value: 'car' } });
    expect(within(edit).queryByLabelText('Height (m)')).toBeNull();
    expect(within(edit).getByText('Cars use consumer routing — no dimensions needed and no HERE call is made for them.')).toBeTruthy();
    fireEvent.click(within(edit).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Vehicle updated'));

    fireEvent.click(within(await screen.findByTestId('vehicle-card')).getByRole('button', { name: 'Archive vehicle' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Vehicle archived'));
    await waitFor(() => expect(screen.queryByTestId('vehicle-card')).toBeNull());
    expect(records.ArtistVehicle.rows).toEqual([expect.objectContaining({ is_archived: true, vehicle_type: 'car' })]);
  });

  it('a failing save keeps the dialog open and says why', async () => {
    const { store, records } = memoryArtistStore(user);
    records.ArtistVehicle.create = vi.fn(async () => Promise.reject(new Error('quota reached')));
    render(<FleetPanel store={store} artistId="a1" />);
    fireEvent.click(await screen.findByRole('button', { name: /Add vehicle/ }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: 'Van' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Could not save vehicle', { description: 'quota reached' }));
    expect(screen.getByRole('dialog')).toBeTruthy();
  });
});

describe('TaskTemplatesPanel', () => {
  it('creates a template, adds items in order with their offsets, renames and deletes', async () => {
    const { store, records } = memoryArtistStore(user);
    render(<TaskTemplatesPanel store={store} artistId="a1" artistName="The Band" />);
    await screen.findByText('No templates yet. Add one above.');
    fireEvent.change(screen.getByPlaceholderText('New template name (e.g. Pre-show checklist)'), { target: { value: ' Show prep ' } });
    fireEvent.keyDown(screen.getByPlaceholderText('New template name (e.g. Pre-show checklist)'), { key: 'Enter' });
    await screen.findByText('No items yet — add one below.');
    expect(records.TaskTemplate.rows[0]).toMatchObject({ artist_id: 'a1', name: 'Show prep', applies_to_day_types: ['show_day'], is_active: true });

    const title = screen.getByPlaceholderText('Item title (e.g. Send rider to promoter)');
    for (const [text, offset] of [['Send rider', '-7'], ['Settle', 'x']]) {
      fireEvent.change(title, { target: { value: text } });
      fireEvent.change(screen.getByLabelText('Offset days'), { target: { value: offset } });
      fireEvent.click(screen.getByRole('button', { name: 'Add item' }));
      await screen.findByText(text);
    }
    expect(records.TaskTemplateItem.rows.map((item) => [item.title, item.days_offset, item.sort_order])).toEqual([
      ['Send rider', -7, 0],
      ['Settle', 0, 1],
    ]);
    expect(screen.getByText('2 items')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Rename template' }));
    fireEvent.change(screen.getByLabelText('Template name'), { target: { value: 'Load-in' } });
    fireEvent.keyDown(screen.getByLabelText('Template name'), { key: 'Enter' });
    await screen.findByText('Load-in');

    fireEvent.click(screen.getByRole('button', { name: 'Delete template' }));
    await screen.findByText('No templates yet. Add one above.');
    // Items stay: the template is deleted alone.
    expect(records.TaskTemplateItem.rows).toHaveLength(2);
  });
});

describe('UsersTab', () => {
  it("shows the owner's own row with its full rights and no way to remove itself; other members stay editable", async () => {
    const members = [
      // The owner's membership row, as the backend answers it (its module rows say nothing of the owner's rights).
      { id: 'm-owner', user_id: 'u1', role: 'admin', profile_email: 'Owner@Example.com', profile_name: 'Zofia Żak' },
      { id: 'm-crew', user_id: 'u2', role: 'viewer', profile_email: 'kenji@example.com', profile_name: 'Kenji Sato' },
    ];
    const { store } = memoryArtistStore(user, {});
    store.members.getArtistMembers = vi.fn(async () => members);
    store.members.getModuleAccessForMember = vi.fn(async (id: string) => (id === 'm-crew' ? ['tourvane'] : []));
    render(<UsersTab store={store} artistId="a1" ownerEmail="owner@example.com" />);
    await screen.findByText('Kenji Sato');
    const [ownerRow, crewRow] = screen.getAllByTestId('member-row');
    expect(within(ownerRow).queryByRole('button', { name: 'Remove member' })).toBeNull();
    expect(within(ownerRow).queryByLabelText('Member role')).toBeNull();
    const ownerBoxes = within(ownerRow).getAllByRole('checkbox') as HTMLInputElement[];
    expect(ownerBoxes.map((box) => [box.checked, box.disabled])).toEqual(ownerBoxes.map(() => [true, true]));

    expect(within(crewRow).getByRole('button', { name: 'Remove member' })).toBeTruthy();
    const crewBoxes = within(crewRow).getAllByRole('checkbox') as HTMLInputElement[];
    expect(crewBoxes.filter((box) => box.checked).map((box) => box.parentElement?.textContent)).toEqual(['Tourvane']);
    expect(crewBoxes.every((box) => !box.disabled)).toBe(true);
  });
});
