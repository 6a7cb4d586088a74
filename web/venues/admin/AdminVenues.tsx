// "Venue Database Admin": super administrators search, edit and delete directory records, manage their shared
// documents, and work through the moderation queue. Nothing is read before the super-administrator test says
// yes; the backend checks every write again.
import { useQuery } from '@tanstack/react-query';
import { Building2, Search, ShieldAlert } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Link } from 'react-router';
import { Card } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { isSuperAdminAsync } from '../../backend/permissions';
import { useCurrentUser } from '../../teams/currentUser';
import { adminRowLine, filterAdminVenues } from '../adminListing';
import { ADMIN_ALL_VENUES_KEY } from '../canonicalQueries';
import { listAllVenues } from '../directoryApi';
import type { CanonicalVenue } from '../venueRecord';
import { SubmissionsTab } from './SubmissionsTab';
import { VenueEditor } from './VenueEditor';

export default function AdminVenues() {
  const { user } = useCurrentUser();
  const [allowed, setAllowed] = useState<boolean | null>(null);
  const email = user?.email ?? null;
  useEffect(() => {
    if (!user) return;
    let active = true;
    isSuperAdminAsync(email)
      .then((answer) => active && setAllowed(answer))
      .catch(() => active && setAllowed(false));
    return () => {
      active = false;
    };
  }, [user, email]);
  if (allowed === null) return <SpinnerScreen text="Checking access…" />;
  if (!allowed) return <NotAuthorised />;
  return <VenueAdministration />;
}

function NotAuthorised() {
  return (
    <div className="mx-auto max-w-md px-4 py-16">
      <Card className="flex flex-col items-center gap-3 p-8 text-center">
        <ShieldAlert className="h-10 w-10 text-destructive" aria-hidden />
        <h1 className="text-xl font-semibold">Not authorised</h1>
        <p className="text-sm text-muted-foreground">This page is only available to Tourvane admins.</p>
        <Link to="/" className="text-primary hover:underline">
          Back to app
        </Link>
      </Card>
    </div>
  );
}

function VenueAdministration() {
  const venues = useQuery({ queryKey: ADMIN_ALL_VENUES_KEY, queryFn: listAllVenues, staleTime: 60_000 });
  const [tab, setTab] = useState('venues');
  const all = venues.data ?? [];
  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-6 px-4 py-8">
      <header className="flex flex-col gap-1">
        <h1 className="text-2xl font-bold tracking-tight">Venue Database Admin</h1>
        <p className="text-sm text-muted-foreground">{all.length.toLocaleString()} venues</p>
      </header>
      <Tabs value={tab} onValueChange={setTab} className="flex flex-col gap-4">
        <TabsList className="self-start">
          <TabsTrigger value="venues">Venues</TabsTrigger>
          <TabsTrigger value="submissions">Submissions</TabsTrigger>
        </TabsList>
        <TabsContent value="venues">
          {venues.isPending ? <SpinnerScreen text="Loading venues…" /> : <VenuesTab venues={all} />}
        </TabsContent>
        <TabsContent value="submissions">
          <SubmissionsTab venues={all} />
        </TabsContent>
      </Tabs>
    </div>
  );
}

function VenuesTab({ venues }: { venues: CanonicalVenue[] }) {
  const [query, setQuery] = useState('');
  const [openId, setOpenId] = useState<string | null>(null);
  const hits = filterAdminVenues(venues, query);
  const trimmed = query.trim();
  return (
    <div className="flex flex-col gap-3">
      <div className="relative">
        <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" aria-hidden />
        <Input aria-label="Search venues" className="pl-9" placeholder="Search name / city / country / region / postcode" value={query}
          onChange={(event) => setQuery(event.target.value)} />
      </div>
      {hits.length === 0 && (
        <p className="text-sm text-muted-foreground">{trimmed ? `No venues match "${trimmed}".` : 'No venues in the canonical DB.'}</p>
      )}
      <ul className="flex flex-col gap-2">
        {hits.map((venue) => (
          <li key={venue.id}>
            <Card className="flex flex-col">
              <button
                type="button"
                className="flex items-center gap-3 p-4 text-left hover:bg-surface-raised"
                aria-expanded={openId === venue.id}
                onClick={() => setOpenId(openId === venue.id ? null : venue.id)}
              >
                <Building2 className="h-5 w-5 shrink-0 text-primary" aria-hidden />
                <span className="flex min-w-0 flex-col">
                  <span className="truncate font-medium">{venue.name}</span>
                  <span className="text-sm text-muted-foreground">{adminRowLine(venue)}</span>
                </span>
              </button>
              {openId === venue.id && <VenueEditor key={venue.id} venue={venue} onClose={() => setOpenId(null)} />}
            </Card>
          </li>
        ))}
      </ul>
    </div>
  );
}
