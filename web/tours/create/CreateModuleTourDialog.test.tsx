import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ArtistStoreContext, type ArtistStore } from '../../teams/artists/artistStore';
import { CreateModuleTourDialog } from './CreateModuleTourDialog';
import type { ModuleTourCreationPorts } from './moduleTourForm';

afterEach(cleanup);

function portsAnswering(answer: Awaited<ReturnType<ModuleTourCreationPorts['createArtist']>>) {
  return {
    listArtists: vi.fn(async () => []),
    createArtist: vi.fn(async () => answer),
    createTour: vi.fn(async (record: Record<string, unknown>) => ({ id: 't1', ...record })),
    moduleLinks: { filter: async () => [], create: vi.fn(async () => ({})) },
    currentUserEmail: async () => 'me@x.test',
    invalidate: vi.fn(),
  } satisfies ModuleTourCreationPorts;
}

function fillAndSubmit(ports: ModuleTourCreationPorts, artistNames: string[] = [], onCreated = vi.fn(), onOpenChange = vi.fn()) {
  render(
    <ArtistStoreContext.Provider value={{} as ArtistStore}>
      <CreateModuleTourDialog open onOpenChange={onOpenChange} artistNames={artistNames} ports={ports} onCreated={onCreated} />
    </ArtistStoreContext.Provider>,
  );
  fireEvent.change(screen.getByLabelText('Tour Name'), { target: { value: 'Summer' } });
  fireEvent.change(screen.getByPlaceholderText(artistNames.length ? 'Or type new artist name...' : 'Enter artist name'), { target: { value: 'Zed' } });
  fireEvent.change(screen.getByLabelText('Start Date'), { target: { value: '2026-06-01' } });
  fireEvent.click(screen.getByRole('button', { name: 'Create Tour' }));
  return { onCreated, onOpenChange };
}

describe('CreateModuleTourDialog', () => {
  it('a new artist gets a running tour; the dialog closes and hands the tour on', async () => {
    const ports = portsAnswering({ created: { id: 'a1', name: 'Zed' } });
    const { onCreated, onOpenChange } = fillAndSubmit(ports, ['Alpha']);
    await waitFor(() => expect(onCreated).toHaveBeenCalledWith({ id: 't1', name: 'Summer' }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(ports.createTour).toHaveBeenCalledWith({ name: 'Summer', artist_name: 'Zed', artist_id: 'a1', start_date: '2026-06-01', end_date: null, status: 'active' });
    expect(screen.getByLabelText('Tour Name')).toHaveProperty('value', '');
  });

  it('a taken name opens the duplicate-artist dialog, whose new name comes back into the artist field', async () => {
    const ports = portsAnswering({ duplicate: { id: 'a9', name: 'Zed' } });
    fillAndSubmit(ports);
    await screen.findByText('Artist Already Exists');
    expect(ports.createTour).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Create a New Artist (Different Name)' }));
    fireEvent.change(screen.getByPlaceholderText('Enter different name'), { target: { value: 'Zed II' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create New Artist' }));
    await waitFor(() => expect(screen.queryByText('Artist Already Exists')).toBeNull());
    expect(screen.getByPlaceholderText('Enter artist name')).toHaveProperty('value', 'Zed II');
  });

  it.each([
    ['a taken name whose artist cannot be read', portsAnswering({ duplicate: null }), 'An artist named "Zed" already exists.'],
    ['a failed write', { ...portsAnswering({ created: { id: 'a1', name: 'Zed' } }), createTour: vi.fn(async () => Promise.reject(new Error('permission denied for table tours'))) }, 'permission denied for table tours'],
  ])('%s is shown in the dialog, which stays open', async (_, ports, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { onCreated, onOpenChange } = fillAndSubmit(ports);
    await screen.findByText(text);
    expect(onCreated).not.toHaveBeenCalled();
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByLabelText('Tour Name')).toHaveProperty('value', 'Summer');
  });
});
