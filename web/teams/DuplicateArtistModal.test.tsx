import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DuplicateArtistModal } from './DuplicateArtistModal';
import { ArtistStoreContext, type ArtistStore } from './artists/artistStore';
import { memoryArtistStore } from './artists/testing';

// Action outcomes are toasts of the app's one toaster; the test reads which were shown.
const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }));
vi.mock('../foundation/ui/toaster', () => ({ toast }));

// A loaded machine may take more than the default second to draw a page.
configure({ asyncUtilTimeout: 10_000 });

const user = { id: 'u1', email: 'me@example.com', full_name: 'Mary Smith' };
const artist = { id: 'a1', name: 'The Band' };

function renderModal(store: ArtistStore, onCreateNew = vi.fn(), onOpenChange = vi.fn()) {
  render(
    <ArtistStoreContext.Provider value={store}>
      <DuplicateArtistModal open onOpenChange={onOpenChange} existingArtist={artist} originalName="The Band" onCreateNew={onCreateNew} />
    </ArtistStoreContext.Provider>,
  );
  return { onCreateNew, onOpenChange };
}

beforeEach(() => {
  vi.clearAllMocks();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('DuplicateArtistModal', () => {
  it('offers both ways out', () => {
    const { store } = memoryArtistStore(user);
    renderModal(store);
    expect(screen.getByText('Artist Already Exists')).toBeTruthy();
    expect(screen.getByText('An artist named “The Band” already exists.')).toBeTruthy();
    expect(screen.getByText('What would you like to do?')).toBeTruthy();
  });

  it.each([
    ['an empty name', '  ', false],
    ['the name first typed', 'The Band', false],
    ['another name', 'The Band 2', true],
  ])('creating a new artist with %s', (_case, typed, accepted) => {
    const { store } = memoryArtistStore(user);
    const { onCreateNew, onOpenChange } = renderModal(store);
    fireEvent.click(screen.getByText('Create a New Artist (Different Name)'));
    fireEvent.change(screen.getByPlaceholderText('Enter different name'), { target: { value: typed } });
    fireEvent.click(screen.getByText('Create New Artist'));
    if (accepted) {
      expect(onCreateNew).toHaveBeenCalledWith('The Band 2');
      expect(onOpenChange).toHaveBeenCalledWith(false);
    } else {
      expect(toast.warning).toHaveBeenCalledWith('Please enter a different artist name');
      expect(onCreateNew).not.toHaveBeenCalled();
    }
  });

  it('sends an editor request once; a second one is refused with its message', async () => {
    const { store, records } = memoryArtistStore(user);
    const { onOpenChange } = renderModal(store);
    const request = async () => {
      fireEvent.click(screen.getByText('Request Access to Existing Artist'));
      expect(screen.getByText('Request access to “The Band”')).toBeTruthy();
      fireEvent.change(screen.getByLabelText('Permission Level'), { target: { value: 'editor' } });
      fireEvent.change(screen.getByPlaceholderText('Tell the admin why you need access...'), { target: { value: 'I tour manage them' } });
      fireEvent.click(screen.getByText('Send Request'));
    };
    await request();
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Access request sent to artist admins!'));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(records.ArtistAccessRequest.rows).toEqual([
      expect.objectContaining({ artist_id: 'a1', requested_role: 'editor', message: 'I tour manage them', requester_user_name: 'Mary Smith' }),
    ]);
    // The dialog reset to its first step.
    await request();
    await waitFor(() => expect(toast.error).toHaveBeenLastCalledWith('You already have a pending request for this artist.'));
    expect(records.ArtistAccessRequest.rows).toHaveLength(1);
  });

  it('reports other failures with their message', async () => {
    const { store, records } = memoryArtistStore(user);
    records.ArtistAccessRequest.create = vi.fn(async () => Promise.reject(new Error('permission denied')));
    renderModal(store);
    fireEvent.click(screen.getByText('Request Access to Existing Artist'));
    fireEvent.click(screen.getByText('Send Request'));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Failed to send request: permission denied'));
  });
});
