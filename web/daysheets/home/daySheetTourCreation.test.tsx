import { QueryClient } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ArtistStoreContext, type ArtistStore } from '../../teams/artists/artistStore';
import { CreateModuleTourDialog } from '../../tours/create/CreateModuleTourDialog';
import type { DaySheetServices } from '../daySheetServices';
import { daySheetTourCreationPorts } from './daySheetTourCreationPorts';

afterEach(cleanup);

function servicesAnswering(answer: Awaited<ReturnType<DaySheetServices['createArtist']>>) {
  const written: Record<string, unknown>[] = [];
  const services = {
    createArtist: async () => answer,
    records: {
      Artist: { list: async () => [] },
      Tour: {
        create: async (record: Record<string, unknown>) => {
          written.push(record);
          return record;
        },
      },
    },
  } as unknown as DaySheetServices;
  return { services, written };
}

function open(services: DaySheetServices, onCreated: (tour: { id: string; name: string }) => void = () => undefined) {
  render(
    <ArtistStoreContext.Provider value={{} as ArtistStore}>
      <CreateModuleTourDialog
        open
        onOpenChange={() => undefined}
        artistNames={[]}
        ports={daySheetTourCreationPorts(services, { id: 'u1', email: 'me@x.test' }, new QueryClient())}
        onCreated={onCreated}
      />
    </ArtistStoreContext.Provider>,
  );
  fireEvent.change(screen.getByLabelText('Tour Name'), { target: { value: 'Summer' } });
  fireEvent.change(screen.getByPlaceholderText('Enter artist name'), { target: { value: 'Zed' } });
  fireEvent.change(screen.getByLabelText('Start Date'), { target: { value: '2025-06-01' } });
  fireEvent.click(screen.getByRole('button', { name: 'Create Tour' }));
}

describe('the day-sheet home\'s Create New Tour', () => {
  it('a taken artist name opens the duplicate-artist dialog and creates no tour', async () => {
    const { services, written } = servicesAnswering({ duplicate: { id: 'a9', name: 'Zed' } });
    open(services);
    await screen.findByText('Artist Already Exists');
    expect(written).toEqual([]);
  });

  it('a new artist gets an active tour that names it', async () => {
    const { services, written } = servicesAnswering({ created: { id: 'a1', name: 'Zed' } });
    let created: { id: string; name: string } | null = null;
    open(services, (tour) => (created = tour));
    await waitFor(() => expect(created).not.toBeNull());
    expect(written[0]).toMatchObject({ name: 'Summer', artist_name: 'Zed', artist_id: 'a1', status: 'active', start_date: '2025-06-01', end_date: null });
  });
});
