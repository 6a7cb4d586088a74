import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { Suspense, useEffect, useState } from 'react';
import { RouterProvider } from 'react-router';
import { checkBackendReachable } from '../backend/reachability';
import { openLocalStoreWithin } from './bootstrap/localStoreOpening';
import { requestPersistentStorage, type BootstrapBackupService } from './bootstrap/bootstrapBackup';
import { installMobileLifecycle } from './bootstrap/mobileLifecycle';
import { blockWindowFileDrops } from './bootstrap/windowGuards';
import { appLifecyclePlugin } from '../foundation/native/appLifecyclePlugin';
import { ConfirmProvider } from '../foundation/confirm/ConfirmProvider';
import { NewVersionNotice } from './newVersion/NewVersionNotice';
import { installHierarchyBack, type TourArtistLookup } from './navigation/hierarchyBack';
import { isAndroid, isDesktop, isNativeIOS, isNativeMobile } from '../foundation/platform';
import type { AppRouter } from './routes';
import { applyThemeClass } from './theme/theme';
import { useLightMode } from './theme/useLightMode';
import { showToastKeptFromLastPage } from './toast/keptToast';
import { ToastViewport } from './toast/ToastViewport';
import { SpinnerScreen } from '../foundation/ui/spinner';
import { Toaster } from '../foundation/ui/toaster';

export interface AppServices {
  router: AppRouter;
  queryClient: QueryClient;
  initializeLocalStore: () => Promise<unknown>;
  bootstrapBackup: BootstrapBackupService;
  tourArtistId: TourArtistLookup;
}

/** Keeps the root element's theme class in step with the theme rule. */
function ThemeFollower() {
  const lightMode = useLightMode();
  useEffect(() => applyThemeClass(lightMode), [lightMode]);
  return null;
}

/**
 * The root component. On the desktop it first opens the local store (at most 3000 ms, behind
 * "Initializing database..."); then it draws the provider tree around the router.
 */
export function App({ services }: { services: AppServices }) {
  const [ready, setReady] = useState(() => !isDesktop());
  const [databaseWarning, setDatabaseWarning] = useState('');

  useEffect(() => {
    const { router, queryClient, bootstrapBackup } = services;
    let mounted = true;
    const cleanups: Array<() => void> = [];

    // The Back rewrite reads the document's path; only the mobile shell on iOS routes on real paths.
    if (isNativeIOS()) cleanups.push(installHierarchyBack(router, services.tourArtistId));

    void checkBackendReachable({ force: true });
    showToastKeptFromLastPage();

    const lifecycle = isNativeMobile() ? appLifecyclePlugin() : null;
    if (lifecycle) {
      cleanups.push(
        installMobileLifecycle({
          plugin: lifecycle,
          android: isAndroid(),
          probe: () => void checkBackendReachable({ force: true }),
          historyLength: () => window.history.length,
          goBack: () => window.history.back(),
          navigate: (path) => void router.navigate(path),
          invalidateAll: () => void queryClient.invalidateQueries(),
          now: () => Date.now(),
        }),
      );
    }

    cleanups.push(blockWindowFileDrops(window));

    void requestPersistentStorage().catch(() => undefined);
    void bootstrapBackup.logCacheDiagnostic().catch(() => undefined);

    if (isDesktop()) {
      cleanups.push(
        openLocalStoreWithin(services.initializeLocalStore, {
          onReady: () => setReady(true),
          onFailure: (message) => setDatabaseWarning(message),
        }),
      );
    }

    bootstrapBackup
      .restoreBootstrapIfMissing()
      .then((answer) => {
        if (!mounted || !answer.restored) return;
        console.info('[App] Restored bootstrap from Preferences:', answer.restoredCounts);
        void queryClient.invalidateQueries();
      })
      .catch((error: unknown) => console.warn('[App] Bootstrap restore failed:', error));

    return () => {
      mounted = false;
      cleanups.forEach((cleanup) => cleanup());
    };
  }, [services]);

  if (!ready) return <SpinnerScreen text="Initializing database..." />;
  if (databaseWarning) console.warn('[App] Database initialization warning:', databaseWarning);

  return (
    <div style={isAndroid() ? { paddingTop: 16 } : undefined}>
      <QueryClientProvider client={services.queryClient}>
        <ConfirmProvider>
          <ThemeFollower />
          <Suspense fallback={<SpinnerScreen text="Loading..." />}>
            <RouterProvider router={services.router} />
            <ToastViewport />
            <Toaster />
            <NewVersionNotice />
          </Suspense>
        </ConfirmProvider>
      </QueryClientProvider>
    </div>
  );
}
