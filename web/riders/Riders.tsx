// The riders module's artist picker: who may open the module, and the artists whose riders they keep.
import { Lock } from 'lucide-react';
import { StoredImage, storedImageReference } from '../app/layout/StoredImage';
import { Card } from '../foundation/ui/card';
import { SpinnerScreen } from '../foundation/ui/spinner';
import { useNavigate } from 'react-router';
import { pagePath } from '../app/navigation/pagePath';
import { useCurrentUser } from '../teams/currentUser';
import type { ArtistRecord } from '../store/entityMap';
import { hasRidersAccess, listedArtists } from './riderAccess';
import { useAccessFacts, useArtists } from './riderQueries';

export function RidersLocked() {
  return (
    <div className="mx-auto flex max-w-md flex-col items-center gap-3 px-4 py-24 text-center">
      <Lock className="h-10 w-10 text-muted-foreground" aria-hidden />
      <h1 className="text-xl font-semibold">Riders Module Locked</h1>
    </div>
  );
}

/** The rider page's address for one artist (and optionally one tour). */
export function riderDetailPath(artistId: string | null | undefined, artistName: string, tourId?: string | null): string {
  const query = new URLSearchParams();
  if (artistId) query.set('artist_id', artistId);
  query.set('artistName', artistName);
  if (tourId) query.set('tourId', tourId);
  return pagePath('RiderDetail') + '?' + query.toString();
}

export default function Riders() {
  const navigate = useNavigate();
  const { user } = useCurrentUser();
  const artists = useArtists();
  const { pending, facts } = useAccessFacts(user);
  if (!user || artists.isPending || pending) return <SpinnerScreen text="Loading riders..." />;
  const all = (artists.data ?? []) as ArtistRecord[];
  if (!hasRidersAccess(user, { ...facts, artists: all.map((a) => ({ id: a.id, name: a.name ?? null, owner_email: a.owner_email as string | null })) })) {
    return <RidersLocked />;
  }
  const shown = listedArtists(user, all as Array<ArtistRecord & { name?: string | null; owner_email?: string | null }>, facts);
  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-6 px-4 py-8">
      <header>
        <h1 className="text-2xl font-bold tracking-tight">Riders</h1>
        <p className="text-sm text-muted-foreground">Select an artist to manage their technical rider</p>
      </header>
      {shown.length === 0 ? (
        <p className="text-sm text-muted-foreground">No artists assigned</p>
      ) : (
        <ul className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
          {shown.map((artist) => {
            const logo = storedImageReference(artist.logo_url);
            const name = String(artist.name ?? '');
            return (
              <li key={artist.id}>
                <Card
                  role="button"
                  tabIndex={0}
                  className="flex cursor-pointer items-center gap-4 p-4 transition-colors hover:bg-muted/50"
                  onClick={() => navigate(riderDetailPath(artist.id, name))}
                  onKeyDown={(event) => {
                    if (event.key === 'Enter') navigate(riderDetailPath(artist.id, name));
                  }}
                >
                  {logo ? (
                    <StoredImage src={logo} alt="" className="h-12 w-12 rounded-md object-cover" />
                  ) : (
                    <span className="flex h-12 w-12 items-center justify-center rounded-md bg-muted text-lg font-semibold">{name.charAt(0).toUpperCase()}</span>
                  )}
                  <span className="flex min-w-0 flex-col">
                    <span className="truncate font-semibold">{name}</span>
                    <span className="text-xs text-muted-foreground">Technical Rider</span>
                  </span>
                </Card>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
