import { useCallback, useEffect, useRef, useState } from 'react';
import { useAsk } from '../foundation/confirm/useAsk';
import { PageLink } from '../app/layout/PageLink';
import { Button } from '../foundation/ui/button';
import { Logo } from '../foundation/ui/logo';
import { SpinnerScreen } from '../foundation/ui/spinner';
import { TimezoneClock } from '../app/clock/TimezoneClock';
import { deviceTimeZone } from '../app/clock/zoneClock';
import { ArtistTile } from './ArtistTile';
import { HomeCalendar } from './HomeCalendar';
import { RecoveryScreen } from './RecoveryScreen';
import { ownsArtist, shouldReplaceShown } from './artistLists';
import { EXPLICIT_LOGOUT_KEY, OFFLINE_USER, confirmUser, isDefiniteAuthError, type ConfirmationStep } from './confirmUser';
import { fetchServerArtists, readCachedArtists } from './fetchArtists';
import { homeLimits } from './homeLimits';
import { useHomeServices, type HomeServices } from './homeServices';
import type { HomeArtist, HomeUser } from './homeTypes';
import { storeHomeView, storedHomeView, type HomeView } from './homeView';
import { recoveryDiagnostics } from './recoveryDiagnostics';
import { useResumeLastRoute } from './useResumeLastRoute';
import { toast } from '../foundation/ui/toaster';

/** The safety limit off phones; phones use their own (homeLimits). */
export const SAFETY_TIMEOUT_MS = homeLimits(false).safetyMs;

const TILE_KEYFRAMES = '@keyframes tv-tile-in { from { opacity: 0; transform: translateY(8px); } to { opacity: 1; transform: none; } }';

interface HomeState {
  loading: boolean;
  user: HomeUser | null;
  isAdmin: boolean;
  adminCheckComplete: boolean;
  fetchArtists: boolean;
  /** Why the sign-in could not be confirmed, as the recovery screen says it. */
  problem?: string;
}

/** The home page: who is signed in, and the artists the user works for. */
export default function Index() {
  const services = useHomeServices();
  useResumeLastRoute();
  if (!services) return <SpinnerScreen text="Loading your dashboard..." />;
  return <Home services={services} />;
}

function Home({ services }: { services: HomeServices }) {
  const ask = useAsk();
  const [state, setState] = useState<HomeState>({ loading: true, user: null, isAdmin: false, adminCheckComplete: false, fetchArtists: false });
  const [artists, setArtists] = useState<HomeArtist[]>([]);
  const [view, setView] = useState<HomeView>(storedHomeView);
  const [leavingId, setLeavingId] = useState<string | null>(null);
  const [online, setOnline] = useState(() => services.canReachNetwork());
  const cachedShown = useRef(false);
  const fetchRun = useRef(0);
  // The confirmation's step under way, named by the recovery screen when the safety limit ends the wait.
  const step = useRef<ConfirmationStep>('Reading your sign-in on this device');

  const confirmNow = useCallback(async () => {
    const outcome = await confirmUser(services, Date.now(), (next) => {
      step.current = next;
    });
    if (outcome.kind === 'landing') {
      services.goToLanding();
      return;
    }
    if (outcome.kind === 'user') {
      setState({ loading: false, user: outcome.user, isAdmin: outcome.isAdmin, adminCheckComplete: true, fetchArtists: outcome.fetchArtists });
      return;
    }
    if (!cachedShown.current) setArtists([]);
    setState((previous) => ({ ...previous, loading: false, user: null, adminCheckComplete: true, problem: 'Reading your account failed: ' + outcome.error + '.' }));
    if (navigator.onLine && isDefiniteAuthError(outcome.error)) services.goToLanding();
    else console.info('[Index] Not redirecting - may be network issue');
  }, [services]);

  useEffect(() => {
    void confirmNow();
    const limit = homeLimits(services.isMobile()).safetyMs;
    const safety = window.setTimeout(() => {
      setState((previous) => {
        if (!previous.loading) return previous;
        console.warn('[Index] Safety timeout (' + limit + 'ms) - forcing loading to complete');
        // A confirmation that answers later still opens the page.
        return { ...previous, loading: false, adminCheckComplete: true, isAdmin: true, problem: step.current + ' did not answer within ' + limit / 1000 + ' s.' };
      });
    }, limit);
    return () => window.clearTimeout(safety);
  }, [confirmNow, services]);

  const loadArtists = useCallback(async () => {
    const { user, isAdmin, adminCheckComplete, fetchArtists } = state;
    if (!user?.email || !fetchArtists) return;
    const run = ++fetchRun.current;
    const cached = await readCachedArtists(services, user);
    if (cached && run === fetchRun.current) {
      setArtists(cached);
      cachedShown.current = true;
    }
    if (!services.canReachNetwork() || !adminCheckComplete || user.id === OFFLINE_USER.id) return;
    const server = await fetchServerArtists(services, user, isAdmin);
    if (!server || run !== fetchRun.current) return;
    if (shouldReplaceShown(server, cachedShown.current)) {
      setArtists(server);
      if (server.length > 0) cachedShown.current = true;
    }
  }, [services, state]);

  useEffect(() => {
    void loadArtists();
  }, [loadArtists]);

  useEffect(() => {
    const later = (ms: number, tables: string[]) => () => {
      if (tables.length) services.clearHydrationState(tables);
      window.setTimeout(() => void loadArtists(), ms);
    };
    const onSync = (event: Event) => {
      if ((event as CustomEvent<{ success?: boolean }>).detail?.success === true) later(100, ['artists', 'artist_members', 'artist_permissions'])();
    };
    const onMembership = later(100, ['artists', 'artist_members', 'artist_permissions']);
    const onLoggedIn = later(50, ['artists', 'artist_members', 'artist_permissions', 'profiles', 'tours']);
    const onRefreshed = later(100, []);
    const onOnline = () => {
      setOnline(services.canReachNetwork());
      if (!state.user) void confirmNow();
    };
    const onOffline = () => setOnline(false);
    const onVisible = () => {
      if (document.visibilityState === 'visible' && state.user && state.adminCheckComplete) void loadArtists();
    };
    const windowListeners: Array<[string, EventListener]> = [
      ['syncComplete', onSync],
      ['artistMembershipChanged', onMembership],
      ['userLoggedIn', onLoggedIn],
      ['offlineDataRefreshed', onRefreshed],
      ['online', onOnline],
      ['offline', onOffline],
    ];
    for (const [name, listener] of windowListeners) window.addEventListener(name, listener);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      for (const [name, listener] of windowListeners) window.removeEventListener(name, listener);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [services, loadArtists, confirmNow, state.user, state.adminCheckComplete]);

  const leave = async (artist: HomeArtist) => {
    const name = artist.name ?? '';
    const title = `Leave ${name}?`;
    const message = `You'll no longer see ${name} on your home page. An admin can add you back later if needed.`;
    const confirmed = await ask({ title, message, confirmText: 'Leave', cancelText: 'Cancel', destructive: true });
    if (!confirmed) return;
    setLeavingId(artist.id);
    try {
      await services.leaveArtist(artist.id);
      setArtists((list) => list.filter((item) => item.id !== artist.id));
      services.invalidateModuleAccessCache();
    } catch (error) {
      toast.error("Couldn't leave: " + (error instanceof Error ? error.message : String(error)));
    } finally {
      setLeavingId(null);
    }
  };

  if (state.loading) return <SpinnerScreen text="Loading your dashboard..." />;

  const { user, isAdmin } = state;
  if (!user) {
    return (
      <RecoveryScreen
        online={online}
        problem={state.problem ?? null}
        onRetry={() => window.location.reload()}
        onContinueOffline={() => setState({ loading: false, user: OFFLINE_USER, isAdmin: true, adminCheckComplete: true, fetchArtists: true })}
        onSignInAgain={() => {
          localStorage.setItem(EXPLICIT_LOGOUT_KEY, 'true');
          services.goToLanding();
        }}
        onCopyDiagnostics={() => void copyDiagnostics(services)}
      />
    );
  }

  const mayCreate = isAdmin || services.isPrivilegedUser(user) || user.role === 'admin';
  const chooseView = (next: HomeView) => {
    setView(next);
    storeHomeView(next);
  };
  const viewButton = (value: HomeView, label: string) => (
    <button
      type="button"
      aria-pressed={view === value}
      onClick={() => chooseView(value)}
      className={view === value ? 'rounded-lg bg-surface px-3 py-1.5 font-medium text-foreground shadow-sm' : 'px-3 py-1.5 text-muted-foreground hover:text-foreground'}
    >
      {label}
    </button>
  );
  return (
    <div className="mx-auto max-w-6xl px-4 py-10">
      <style>{TILE_KEYFRAMES}</style>
      <TimezoneClock localIana={deviceTimeZone()} homeIana={typeof user.home_timezone === 'string' ? user.home_timezone : undefined} align="start" />
      {artists.length > 0 ? (
        <>
          <div className="mb-8 flex flex-col items-center gap-3 text-center">
            <Logo className="h-[100px] w-[100px]" />
            <p className="text-muted-foreground">{view === 'calendar' ? 'Your tour dates across all artists' : 'Select an artist to continue'}</p>
            <div role="group" aria-label="View" className="inline-flex rounded-xl bg-surface-raised p-1 text-sm">
              {viewButton('artists', 'Artists')}
              {viewButton('calendar', 'My Calendar')}
            </div>
            {/* The way back to inviting people, crew and bank details once the first artist exists. */}
            {mayCreate || artists.some((artist) => ownsArtist(artist, user.email)) ? (
              <PageLink page="ArtistManagement" className="text-sm font-medium text-primary hover:underline">
                Artist Management
              </PageLink>
            ) : null}
          </div>
          {view === 'calendar' ? (
            <HomeCalendar artists={artists} />
          ) : (
          <div className="grid grid-cols-2 gap-4 md:grid-cols-3 lg:grid-cols-4">
            {artists.map((artist, index) => (
              <ArtistTile
                key={artist.id}
                artist={artist}
                index={index}
                canLeave={!ownsArtist(artist, user.email)}
                leaving={leavingId === artist.id}
                onLeave={() => void leave(artist)}
              />
            ))}
          </div>
          )}
        </>
      ) : (
        <EmptyHome online={online} mayCreate={mayCreate} />
      )}
      <footer className="mt-12 flex flex-col items-center gap-2 text-sm text-muted-foreground">
        <Logo className="h-8 w-8" />
        <p>
          {user.email} | {typeof user.role === 'string' && user.role ? user.role : 'user'}
        </p>
        <div className="flex gap-4">
          <PageLink page="Privacy" className="hover:text-foreground">
            Privacy Policy
          </PageLink>
          <PageLink page="Terms" className="hover:text-foreground">
            Terms of Service
          </PageLink>
        </div>
      </footer>
    </div>
  );
}

/** What a user who may join someone else's artist does instead of creating one. */
export const JOIN_AN_ARTIST_HINT = 'Working for an artist already on Tourvane? Ask its admin to invite you by e-mail; it appears here once you accept.';

// Anyone may start their own artist, so an online home without artists says how to create one (a new account is
// nobody's member yet); beneath, for those who are not administrators, how to join someone else's.
function EmptyHome({ online, mayCreate }: { online: boolean; mayCreate: boolean }) {
  const [heading, text] = !online
    ? [
        'No Offline Data Available',
        'You need to log in while online at least once to sync your data for offline use. Connect to the internet and log in to download your data.',
      ]
    : ['No Artists Yet', 'Get started by creating your first artist'];
  return (
    <div className="flex flex-col items-center gap-4 py-10 text-center">
      <Logo className="h-[100px] w-[100px]" />
      <p className="text-lg font-semibold">Welcome to Tourvane</p>
      <h2 className="text-xl font-bold">{heading}</h2>
      <p className="max-w-md text-muted-foreground">{text}</p>
      {online ? (
        <Button asChild>
          <PageLink page="ArtistManagement">Create Artist</PageLink>
        </Button>
      ) : null}
      {online && !mayCreate ? <p className="max-w-md text-sm text-muted-foreground">{JOIN_AN_ARTIST_HINT}</p> : null}
    </div>
  );
}

async function copyDiagnostics(services: HomeServices): Promise<void> {
  try {
    const profiles = await services.localProfiles().catch(() => []);
    const report = recoveryDiagnostics({ count: profiles.length, sample: profiles[0]?.email ?? null }, new Date());
    await navigator.clipboard.writeText(report);
    toast.success('Diagnostics copied to clipboard — paste to ' + services.supportInboxEmail() + '.');
  } catch (error) {
    toast.error('Could not copy diagnostics: ' + (error instanceof Error ? error.message : String(error)));
  }
}
