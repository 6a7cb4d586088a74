// The front end's entry: detect the platform, create the router and the query client once, run the
// one-time start-up, and render the application.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles.css';
import { App, type AppServices } from './App';
import { startUp } from './bootstrap/startUp';
import { createAppQueryClient } from './queryClient';
import { createAppRouter } from './routes';
import { applyThemeClass, storedLightMode } from './theme/theme';
import { wirePushToasts } from './wiring/pushToasts';
import { rearmReminders } from './wiring/reminders';
import { bootstrapBackup, initializeSQLiteIfNeeded, refreshOnOtherTabsWrites, tourArtistId } from './wiring/store';

// The device's theme applies before the first paint; the profile's value follows once the user is known.
applyThemeClass(storedLightMode() === true);

const services: AppServices = {
  router: createAppRouter(),
  queryClient: createAppQueryClient(),
  initializeLocalStore: () => initializeSQLiteIfNeeded(),
  bootstrapBackup,
  tourArtistId,
};

wirePushToasts();
refreshOnOtherTabsWrites(services.queryClient);
startUp({ router: services.router, rearmReminders });

const root = document.getElementById('root');
if (!root) throw new Error('The page has no #root element');
createRoot(root).render(
  <StrictMode>
    <App services={services} />
  </StrictMode>,
);
