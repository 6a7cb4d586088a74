// The public list of directory venues with its search.
import { useQuery } from '@tanstack/react-query';
import { Building2, Plus, Search } from 'lucide-react';
import { useState } from 'react';
import { Link } from 'react-router';
import { Card } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { PUBLIC_VENUES_KEY } from '../canonicalQueries';
import { listPublicVenues, type PublicVenueRow } from '../directoryApi';
import { filterPublicVenues, publicCountLine, sizeLine } from '../publicListing';
import { PublicPage, placeLine } from './PublicFrame';

export default function PublicVenues() {
  const [query, setQuery] = useState('');
  const venues = useQuery({ queryKey: PUBLIC_VENUES_KEY, queryFn: listPublicVenues, staleTime: 60_000 });
  const rows: PublicVenueRow[] = venues.data ?? [];
  const hits = filterPublicVenues(rows, query);
  const trimmed = query.trim();

  return (
    <PublicPage>
      <div className="flex flex-col gap-2">
        <h1 className="text-3xl font-bold tracking-tight">Venue Directory</h1>
        <p className="max-w-3xl text-muted-foreground">
          Tourvane's community-curated database of live music venues. Capacity, tourvane notes, tech specs and accessibility info, contributed by
          touring professionals.
        </p>
      </div>
      <div className="relative">
        <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" aria-hidden />
        <Input
          aria-label="Search venues"
          className="pl-9"
          placeholder="Search by name, city, country or region"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
      </div>
      <div className="flex flex-wrap items-center gap-3">
        <p className="flex-1 text-sm text-muted-foreground" data-testid="venue-count">
          {venues.isPending ? 'Loading venues…' : publicCountLine(hits.length, trimmed)}
        </p>
        <Link to="/venues/submit" className="inline-flex items-center gap-1 rounded-lg bg-primary px-3 py-2 text-sm font-medium text-primary-foreground hover:bg-primary-hover">
          <Plus className="h-4 w-4" aria-hidden /> Add a venue
        </Link>
      </div>
      {!venues.isPending && hits.length === 0 && trimmed && <p className="text-muted-foreground">No venues match "{trimmed}".</p>}
      <ul className="grid gap-3 sm:grid-cols-2">
        {hits.map((venue) => (
          <li key={venue.id}>
            <Link to={`/venues/${encodeURIComponent(venue.id)}`} className="block h-full">
              <Card className="flex h-full gap-3 p-4 transition-colors hover:border-primary">
                <Building2 className="mt-0.5 h-5 w-5 shrink-0 text-primary" aria-hidden />
                <div className="flex min-w-0 flex-col gap-0.5">
                  <span className="truncate font-semibold">{venue.name}</span>
                  <span className="text-sm text-muted-foreground">{placeLine(venue)}</span>
                  {sizeLine(venue) && <span className="text-sm">{sizeLine(venue)}</span>}
                  {venue.venue_type && <span className="text-xs text-muted-foreground">{venue.venue_type}</span>}
                </div>
              </Card>
            </Link>
          </li>
        ))}
      </ul>
    </PublicPage>
  );
}
