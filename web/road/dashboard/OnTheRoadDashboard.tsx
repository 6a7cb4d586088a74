// The road dashboard of one tour ("/on-the-road-dashboard?tourId=…"): the "Expense Tracker" and "Cash
// Tracker" tabs, for those the road module admits; editing for the tour's editors.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft } from 'lucide-react';
import { useEffect } from 'react';
import { Link, useSearchParams } from 'react-router';
import { pagePath } from '../../app/navigation/pagePath';
import { TOUR_ID_KEYS, firstParam } from '../../app/navigation/urlParams';
import { useModuleBackUrl } from '../../app/navigation/useModuleBackUrl';
import { Button } from '../../foundation/ui/button';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { appClient } from '../../app/wiring/appClient';
import type { ArtistMemberRecord, ArtistRecord, TourRecord, UserModuleAccessRecord } from '../../store/entityMap';
import { useCurrentUser, useTour, type TourUser } from '../../tours/detail/tourData';
import { CashTracker } from '../cash/CashTracker';
import { ExpenseTracker } from '../expenses/ExpenseTracker';
import { useRoadExpenseFlow } from '../expenses/useRoadExpenseFlow';
import { roadAccess } from './roadAccess';
import { useCashEntries, useDefaultScenarioFunding, useExpenses } from './roadQueries';

const ROAD_LIST = pagePath('OnTheRoad');

function Centered({ title, children }: { title: string; children?: React.ReactNode }) {
  return (
    <section className="mx-auto flex max-w-xl flex-col items-center gap-3 px-4 py-20 text-center">
      <h1 className="text-xl font-semibold text-foreground">{title}</h1>
      {children}
    </section>
  );
}

export default function OnTheRoadDashboard() {
  const [params] = useSearchParams();
  const tourId = firstParam(params, TOUR_ID_KEYS) ?? '';
  const user = useCurrentUser();
  const tour = useTour(tourId || undefined);
  const access = useRoadAccess(tour.data ?? null, user.data ?? null);

  if (!tourId) {
    return (
      <Centered title="No Tour ID in URL">
        <Button asChild variant="secondary">
          <Link to={ROAD_LIST}>Back to Tour Selection</Link>
        </Button>
      </Centered>
    );
  }
  // A tour the store answers nothing for (absent, or not readable by this user) is refused like one the user
  // may read but not open here, rather than waited for.
  if (tour.isError || (tour.isSuccess && !tour.data)) return <NoTourAccess />;
  if (!tour.data || !user.data || access.pending) return <SpinnerScreen text="Loading tour..." />;
  if (!access.result.canView) {
    return (
      <Centered title="Access Denied">
        <p className="text-sm text-muted-foreground">You don&apos;t have permission to view On The Road for this tour.</p>
        <p className="text-sm text-muted-foreground">Contact your admin to request access to &quot;{tour.data.artist_name}&quot;.</p>
        <pre className="w-full overflow-x-auto rounded-md border border-border bg-surface p-3 text-left text-xs text-foreground" data-testid="road-access-debug">
          {access.debug.join('\n')}
        </pre>
        <Button asChild variant="secondary">
          <Link to="/">Back to Home</Link>
        </Button>
      </Centered>
    );
  }
  return <RoadDashboard tour={tour.data} canEdit={access.result.canEdit} />;
}

function NoTourAccess() {
  return (
    <Centered title="Access Denied">
      <p className="text-sm text-muted-foreground">You don&apos;t have permission to view On The Road for this tour.</p>
      <p className="text-sm text-muted-foreground">This tour does not exist or is not shared with you.</p>
      <Button asChild variant="secondary">
        <Link to="/">Back to Home</Link>
      </Button>
    </Centered>
  );
}

const artistKey = (name: unknown) => (typeof name === 'string' ? name.trim().toLowerCase() : '');

function useRoadAccess(tour: TourRecord | null, user: TourUser | null) {
  const isAdmin = user?.role === 'admin';
  const email = user?.email ?? '';
  const grants = useQuery({
    queryKey: ['artistPermissions', email],
    queryFn: () => appClient.entities.ArtistUserPermission.filter({ user_email: email }),
    enabled: Boolean(email && !isAdmin),
  });
  const artist = useQuery({
    queryKey: ['resolvedArtist', tour?.artist_id ?? '', tour?.artist_name ?? ''],
    queryFn: async () => {
      if (tour?.artist_id) return tour.artist_id;
      const all = (await appClient.entities.Artist.list()) as ArtistRecord[];
      return all.find((a) => a.name === tour?.artist_name)?.id ?? null;
    },
    enabled: Boolean(tour && !isAdmin),
  });
  const artistId = artist.data ?? null;
  const membership = useQuery({
    queryKey: ['artistMembership', user?.id ?? '', artistId ?? ''],
    queryFn: async () => ((await appClient.entities.ArtistMember.filter({ artist_id: artistId, user_id: user?.id })) as ArtistMemberRecord[])[0] ?? null,
    enabled: Boolean(user?.id && artistId && !isAdmin),
  });
  const modules = useQuery({
    queryKey: ['moduleAccess', membership.data?.id ?? ''],
    queryFn: async () => ((await appClient.entities.UserModuleAccess.filter({ artist_member_id: membership.data?.id })) as UserModuleAccessRecord[]).map((m) => m.module ?? ''),
    enabled: Boolean(membership.data?.id),
  });
  const pending =
    !isAdmin && ((Boolean(email) && grants.isPending) || artist.isPending || (Boolean(artistId && user?.id) && membership.isPending) || (Boolean(membership.data?.id) && modules.isPending));
  const result = roadAccess({
    user: { email, role: user?.role },
    tour: tour ?? {},
    grants: (grants.data ?? []).map((g) => ({ artist_name: typeof g.artist_name === 'string' ? g.artist_name : null, permission_level: g.permission_level })),
    membership: membership.data ? { id: membership.data.id, role: membership.data.role } : null,
    modules: modules.data ?? [],
  });
  const debug = [
    `Membership: ${membership.data ? `${membership.data.role} (${membership.data.id})` : 'NO'}`,
    `Modules: ${modules.data?.length ? modules.data.join(', ') : 'NONE'}`,
    `On The Road access: ${result.canView ? 'YES' : 'NO'}`,
    `Resolved artist id: ${artistId ?? 'NULL'}`,
    `Artist key: ${artistKey(tour?.artist_name)}`,
  ];
  return { pending, result, debug };
}

function RoadDashboard({ tour, canEdit }: { tour: TourRecord; canEdit: boolean }) {
  const queryClient = useQueryClient();
  const entries = useCashEntries(tour.id);
  const expenses = useExpenses(tour.id);
  const { fundingSources, scenario, scenarios } = useDefaultScenarioFunding(tour.id);
  const flow = useRoadExpenseFlow({ tourId: tour.id, scenario, scenarios });
  const back = useModuleBackUrl({ tour }) ?? ROAD_LIST;

  useEffect(() => {
    const refresh = () => {
      void queryClient.invalidateQueries({ queryKey: ['cashEntries', tour.id] });
      void queryClient.invalidateQueries({ queryKey: ['expenses', tour.id] });
    };
    window.addEventListener('syncComplete', refresh);
    window.addEventListener('offlineDataRefreshed', refresh);
    return () => {
      window.removeEventListener('syncComplete', refresh);
      window.removeEventListener('offlineDataRefreshed', refresh);
    };
  }, [queryClient, tour.id]);

  return (
    <div className="mx-auto max-w-6xl px-4 py-8">
      <header className="mb-6 flex items-center gap-4">
        <Button asChild variant="ghost" size="sm">
          <Link to={back}>
            <ArrowLeft className="h-4 w-4" /> Back
          </Link>
        </Button>
        <div>
          <h1 className="text-2xl font-bold text-foreground">{tour.name}</h1>
          <p className="text-sm text-muted-foreground">On The Road Dashboard</p>
        </div>
      </header>
      <Tabs defaultValue="expenses">
        <TabsList>
          <TabsTrigger value="expenses">Expense Tracker</TabsTrigger>
          <TabsTrigger value="cash">Cash Tracker</TabsTrigger>
        </TabsList>
        <TabsContent value="expenses" className="mt-6">
          <ExpenseTracker
            tour={tour}
            entries={entries.data ?? []}
            expenses={expenses.data ?? []}
            canEdit={canEdit}
            fundingSources={fundingSources}
            onReceipts={flow.reviewReceipts}
            onAdd={() => flow.openExpense()}
            onEdit={(expense) => flow.openExpense(expense)}
          />
        </TabsContent>
        <TabsContent value="cash" className="mt-6">
          <CashTracker
            tour={tour}
            entries={entries.data ?? []}
            expenses={expenses.data ?? []}
            fundingSources={fundingSources}
            canEdit={canEdit}
            onEditExpense={(expense) => flow.openExpense(expense)}
          />
        </TabsContent>
      </Tabs>
      {canEdit && flow.dialogs}
    </div>
  );
}
