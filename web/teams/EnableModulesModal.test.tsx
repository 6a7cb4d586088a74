import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EnableModulesModal } from './EnableModulesModal';
import { ArtistStoreContext, type ArtistStore } from './artists/artistStore';
import { memoryArtistStore } from './artists/testing';

// Action outcomes are toasts of the app's one toaster; the test reads which were shown.
const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }));
vi.mock('../foundation/ui/toaster', () => ({ toast }));

// A loaded machine may take more than the default second to draw a page.
configure({ asyncUtilTimeout: 10_000 });

const user = { id: 'u1', email: 'me@example.com' };

function renderModal(store: ArtistStore, onSuccess = vi.fn(), onOpenChange = vi.fn()) {
  render(
    <ArtistStoreContext.Provider value={store}>
      <EnableModulesModal open onOpenChange={onOpenChange} tourId="t1" tourName="Spring Run" currentModule="budgeting" lightMode={false} onSuccess={onSuccess} />
    </ArtistStoreContext.Provider>,
  );
  return { onSuccess, onOpenChange };
}

const box = (label: string) => screen.getByLabelText(label, { exact: false }) as HTMLInputElement;

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('EnableModulesModal', () => {
  it('starts from the enabled modules plus the current one, which cannot be unticked', async () => {
    const { store, records } = memoryArtistStore(user);
    records.TourModuleLink.rows.push({ id: 'l1', tour_id: 't1', module_name: 'merch', created_at: '', updated_at: '' });
    renderModal(store);
    expect(screen.getByText('Use “Spring Run” in other modules?')).toBeTruthy();
    await waitFor(() => expect(box('Merch').checked).toBe(true));
    expect(box('Budgeting').checked).toBe(true);
    expect(box('Budgeting').disabled).toBe(true);
    expect(screen.getByText('(Current module)')).toBeTruthy();
    expect(box('Tourvane').checked).toBe(false);
  });

  it('saving links ticked modules and unlinks unticked ones, never the current one', async () => {
    const { store, records } = memoryArtistStore(user);
    records.TourModuleLink.rows.push({ id: 'l1', tour_id: 't1', module_name: 'merch', created_at: '', updated_at: '' });
    const { onSuccess, onOpenChange } = renderModal(store);
    await waitFor(() => expect(box('Merch').checked).toBe(true));
    fireEvent.click(box('Merch'));
    fireEvent.click(box('On The Road'));
    fireEvent.click(screen.getByText('Save Changes'));
    await waitFor(() => expect(onSuccess).toHaveBeenCalled());
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(records.TourModuleLink.rows.map((link) => link.module_name).sort()).toEqual(['budgeting', 'on_the_road']);
    expect(records.TourModuleLink.rows[0]).toMatchObject({ tour_id: 't1', enabled_by: 'me@example.com' });
    expect(typeof records.TourModuleLink.rows[0].enabled_at).toBe('string');
  });

  it('a failing read starts from the current module; a failing save says so', async () => {
    const { store, records } = memoryArtistStore(user);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    records.TourModuleLink.filter = vi.fn(async () => Promise.reject(new Error('offline')));
    const { onSuccess } = renderModal(store);
    await waitFor(() => expect(records.TourModuleLink.filter).toHaveBeenCalled());
    expect(box('Budgeting').checked).toBe(true);
    expect(box('Merch').checked).toBe(false);
    fireEvent.click(screen.getByText('Save Changes'));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Failed to update modules. Please try again.'));
    expect(onSuccess).not.toHaveBeenCalled();
  });
});
