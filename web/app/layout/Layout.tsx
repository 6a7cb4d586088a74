import { useCallback, useEffect, useLayoutEffect, useState } from 'react';
import { markUserPagesOpen } from '../../backend/sessionLost';
import { Outlet, useLocation, useNavigate } from 'react-router';
import { preferencesPlugin } from '../../foundation/native/preferencesPlugin';
import { isMobile, isNativeMobile } from '../../foundation/platform';
import { LIGHT_MODE_KEY, THEME_CHANGE_EVENT, resolveLightMode, storedLightMode, type ThemeChangeDetail } from '../theme/theme';
import { TasksPanel } from '../todo/TasksPanel';
import { OPEN_TASKS_EVENT } from '../todo/openTasks';
import { AdminDiagnostics } from './AdminDiagnostics';
import { Footer } from './Footer';
import { FrameStyles } from './FrameStyles';
import { Header } from './Header';
import { MobileMenu } from './MobileMenu';
import { SignOutDialog } from './SignOutDialog';
import { UpdateBanner } from './UpdateBanner';
import { isSuperAdminEmail } from './frameIdentity';
import { rememberRoute } from './lastRoute';
import { PullRefreshIndicator } from './PullRefreshIndicator';
import { useMobileGestures } from './useMobileGestures';
import { applyFrameGradient } from './frameTheme';
import { SessionLostNotice } from './SessionLostNotice';
import { subscribeMembershipChanges } from './membershipChannel';
import { useFrameIdentity } from './useFrameIdentity';
import { useManagesArtist } from './useManagesArtist';
import { useFrameServices } from './useFrameServices';

/**
 * The frame of every signed-in page: header, the page, footer and the floating helpers (diagnostics,
 * update banner, to-do panel, sign-out confirmation).
 */
export default function Layout() {
  const services = useFrameServices();
  const location = useLocation();
  // Before the pages' own reads start: the user's pages are never answered anonymously.
  useLayoutEffect(() => markUserPagesOpen(), []);
  const [lightMode, setLightModeState] = useState(() => resolveLightMode(storedLightMode(), undefined));
  const frame = useFrameIdentity(services, setLightModeState);
  const { user } = frame;
  const [tasksOpen, setTasksOpen] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [signOutOpen, setSignOutOpen] = useState(false);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === 'j') {
        event.preventDefault();
        setTasksOpen((open) => !open);
      }
    };
    const onOpenTasks = () => setTasksOpen(true);
    const onTheme = (event: Event) => {
      const detail = (event as CustomEvent<ThemeChangeDetail>).detail;
      if (typeof detail?.lightMode !== 'boolean') return;
      setLightModeState(detail.lightMode);
      applyFrameGradient(detail.lightMode);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener(OPEN_TASKS_EVENT, onOpenTasks);
    window.addEventListener(THEME_CHANGE_EVENT, onTheme);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener(OPEN_TASKS_EVENT, onOpenTasks);
      window.removeEventListener(THEME_CHANGE_EVENT, onTheme);
    };
  }, []);

  // The membership channel follows the user's id and e-mail and is opened again when the window is back online.
  const userId = user?.id;
  const userEmail = user?.email ?? null;
  useEffect(() => {
    if (!services || !userId) return;
    let remove: (() => void) | null = null;
    const subscribe = () => {
      remove?.();
      remove = subscribeMembershipChanges(services.realtime, { id: userId, email: userEmail }, services.canReachNetwork(), () => {
        services.claimPendingInvites().catch((error: unknown) => console.warn('[Layout] Claiming invitations failed:', error));
      });
    };
    subscribe();
    window.addEventListener('online', subscribe);
    return () => {
      window.removeEventListener('online', subscribe);
      remove?.();
    };
  }, [services, userId, userEmail]);

  useEffect(() => {
    window.scrollTo(0, 0);
  }, [location.pathname]);

  // Inside the mobile shell the page is kept for the next cold start.
  useEffect(() => {
    const preferences = isNativeMobile() ? preferencesPlugin() : null;
    if (preferences) void rememberRoute(location.pathname + location.search, preferences);
  }, [location.pathname, location.search]);

  // On a phone: swipe from the left edge to go back, pull down from the top to synchronise.
  const navigate = useNavigate();
  const [phone] = useState(isMobile);
  const gestures = useMobileGestures({
    enabled: phone,
    onBack: () => void navigate(-1),
    onRefresh: async () => {
      if (!user || !services?.canReachNetwork()) return;
      await services.syncAllUserData(user.id);
    },
  });

  const toggleTheme = useCallback(() => {
    const next = !lightMode;
    setLightModeState(next);
    applyFrameGradient(next);
    try {
      localStorage.setItem(LIGHT_MODE_KEY, String(next));
    } catch {
      // The switch still holds for this window.
    }
    window.dispatchEvent(new CustomEvent<ThemeChangeDetail>(THEME_CHANGE_EVENT, { detail: { lightMode: next } }));
    if (user && services) {
      services.updateMe({ light_mode: next }).catch((error: unknown) => console.warn('[Layout] Failed to save light mode preference:', error));
    }
  }, [lightMode, user, services]);

  const openTasks = useCallback(() => setTasksOpen(true), []);
  const closeMenu = useCallback(() => setMenuOpen(false), []);
  const superAdmin = services ? isSuperAdminEmail(user?.email, services.superAdminEmails()) : false;
  const managesArtist = useManagesArtist(services, userEmail);
  // Everyone who manages an artist finds their way back to Artist Management, not only administrators.
  const showsArtists = frame.isAdmin || frame.isTeamOwner || managesArtist;

  return (
    <div className="min-h-screen text-foreground">
      <FrameStyles lightMode={lightMode} />
      {phone ? <PullRefreshIndicator pull={gestures.pull} refreshing={gestures.refreshing} /> : null}
      {user ? (
        <Header
          user={user}
          isAdmin={frame.isAdmin}
          showsArtists={showsArtists}
          superAdmin={superAdmin}
          unreadCount={frame.unreadCount}
          lightMode={lightMode}
          syncPill={services ? <services.screens.SyncStatusPill lightMode={lightMode} /> : null}
          onOpenTasks={openTasks}
          onToggleTheme={toggleTheme}
          onOpenMobileMenu={() => setMenuOpen(true)}
          onSignOut={() => setSignOutOpen(true)}
        />
      ) : !frame.settled ? (
        // The header's place while the user is read, so that the page below does not jump when it arrives
        // (a click aimed at the page would land on whatever moved there).
        <div data-testid="header-placeholder" aria-hidden className="frosted h-[66px]" />
      ) : null}
      {user ? <SessionLostNotice /> : null}
      <main>
        <Outlet />
      </main>
      {user && services ? (
        <Footer
          isAdmin={frame.isAdmin}
          isDirectoryAdmin={frame.isDirectoryAdmin}
          onOpenSupportSite={() => services.openExternal(services.productSiteUrl() + '/support.html')}
        />
      ) : null}
      {user && user.role === 'admin' ? <AdminDiagnostics user={user} /> : null}
      {user && services ? (
        <>
          <services.screens.SyncQueue lightMode={lightMode} />
          <services.screens.ConflictResolver />
        </>
      ) : null}
      {services ? <UpdateBanner updater={services.updater} enabled={services.isDesktop()} /> : null}
      {user ? <TasksPanel open={tasksOpen} onOpenChange={setTasksOpen} currentUser={user} lightMode={lightMode} /> : null}
      {user ? (
        <MobileMenu
          open={menuOpen}
          onClose={closeMenu}
          user={user}
          lightMode={lightMode}
          showsArtists={showsArtists}
          onOpenTasks={openTasks}
          onToggleTheme={toggleTheme}
          onSignOut={() => setSignOutOpen(true)}
        />
      ) : null}
      <SignOutDialog
        open={signOutOpen}
        onOpenChange={setSignOutOpen}
        onConfirm={() => {
          setSignOutOpen(false);
          void services?.logout();
        }}
      />
    </div>
  );
}
