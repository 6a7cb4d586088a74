// A stand-in page that opens the tour dialog until the tour lists host it (address
// "/create-tour-preview?artist=<name>&flow=artist|tours"): "artist" runs the artist page's flow,
// "tours" the budgeting list's. It shows the last tour created.

import { useState } from 'react';
import { useSearchParams } from 'react-router';
import { Card } from '../../app/ui/card';
import { appClient } from '../../store/appClient';
import { CreateTourDialog } from './CreateTourDialog';
import { createTour, handleCreateTour } from './createTourFlows';
import type { CreateTourData } from './tourCreation';
import { useTourCreationServices } from './useTourCreationServices';

export default function CreateTourPreview() {
  const [params] = useSearchParams();
  const artist = params.get('artist') ?? '';
  const flow = params.get('flow') === 'tours' ? 'tours' : 'artist';
  const services = useTourCreationServices();
  const [created, setCreated] = useState<{ id: string; name?: unknown } | null>(null);

  async function onCreateTour(data: CreateTourData) {
    let tour;
    if (flow === 'tours') {
      tour = await createTour(data, services);
    } else {
      const [record] = await appClient.entities.Artist.filter({ name: artist });
      const tours = await appClient.entities.Tour.filter({ artist_name: artist });
      tour = await handleCreateTour(data, { artistName: artist, artistId: record?.id ?? null, tours }, services);
    }
    if (tour) setCreated(tour);
    return tour;
  }

  return (
    <div className="mx-auto grid max-w-3xl gap-4 p-6">
      <h1 className="text-2xl font-semibold">{artist ? 'Tours of ' + artist : 'Tours'}</h1>
      <div>
        <CreateTourDialog onCreateTour={onCreateTour} defaultArtist={artist || null} />
      </div>
      {created && (
        <Card className="p-4" data-testid="created-tour" data-tour-id={created.id}>
          {'Tour created: ' + String(created.name ?? '')}
        </Card>
      )}
    </div>
  );
}
