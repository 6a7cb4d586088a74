// The front end's entry: detect the platform, create the router and the query client once, guard the
// desktop window, and render the application.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles.css';
import { App, type AppServices } from './App';
import { blockContextMenu } from './bootstrap/windowGuards';
import { isDesktop } from './platform';
import { createAppQueryClient } from './queryClient';
import { createAppRouter } from './routes';
import { applyThemeClass, storedLightMode } from './theme/theme';
import { bootstrapBackup, initializeSQLiteIfNeeded, tourArtistId } from './wiring/store';

// The device's theme applies before the first paint; the profile's value follows once the user is known.
applyThemeClass(storedLightMode() === true);

const services: AppServices = {
  router: createAppRouter(),
  queryClient: createAppQueryClient(),
  initializeLocalStore: () => initializeSQLiteIfNeeded(),
  bootstrapBackup,
  tourArtistId,
};

if (isDesktop()) blockContextMenu(document);

const root = document.getElementById('root');
if (!root) throw new Error('The page has no #root element');
createRoot(root).render(
  <StrictMode>
    <App services={services} />
  </StrictMode>,
);
