// The rooms of the front end and their order, stated once: the lint rule (eslint.config.js) and the test that
// counts upward imports (rooms.test.ts) both read it.
//
// A module may import from its own room and from the rooms below it, never from a room above. Rooms on one line
// are peers and may import from each other.
import { posix } from 'node:path';

/** Lowest first. */
export const ROOMS = [
  ['foundation'],
  ['store'],
  ['backend'],
  ['app'],
  ['documents'],
  ['teams'],
  ['home', 'tours', 'daysheets', 'logistics', 'budget', 'scenarios', 'road', 'riders', 'advancing', 'venues', 'merch'],
];

/**
 * The one exception: the route table names every page, so it (and its own test) may reach every room. Its pages
 * are loaded lazily, so no room's page code loads before it is shown.
 */
export const ROUTE_TABLE = ['app/routes.tsx', 'app/routes.test.tsx'];

/** Folders outside the order: tests that check every room at once (nothing else), and build and test scripts. */
export const OUTSIDE_ROOMS = ['acrossRooms', 'scripts'];

/**
 * Imports against the order that moving files cannot mend: each needs a module to be split or handed to its
 * caller at start-up. Listed here so that no other arrow can join them; the test fails when one of them is mended
 * and still listed.
 */
export const NOT_YET_IN_ORDER = [
  {
    file: 'store/appClient.ts',
    reaches: ['backend/auth', 'backend/client', 'backend/forceOffline', 'backend/reachability', 'documents/integrations/core'],
    why: 'the client object every page imports wires the store to the backend client and the documents\' integrations; backend/permissions imports it too, so it cannot move up until permissions take their entities and session from start-up',
  },
  {
    file: 'store/syncWiring.ts',
    reaches: ['backend/auth', 'documents/integrations/core'],
    why: 'part of the client object\'s wiring (hands sign-in and uploads the full synchronisation)',
  },
  {
    file: 'store/syncWiring.test.ts',
    reaches: ['backend/auth/dependencies'],
    why: 'checks the wiring above reaches sign-in',
  },
  {
    file: 'store/files/storageUpload.ts',
    reaches: ['backend/client'],
    why: 'the upload queue sends files through the backend\'s storage client directly, not through the store\'s backend port',
  },
  {
    file: 'store/entities.integration.test.ts',
    reaches: ['backend/reachability'],
    why: 'runs the store wired to the real backend client',
  },
  {
    file: 'store/files/files.integration.test.ts',
    reaches: ['backend/forceOffline'],
    why: 'runs the store wired to the real backend client',
  },
  {
    file: 'store/sync/engine.integration.test.ts',
    reaches: ['backend/backendFetch'],
    why: 'runs the store wired to the real backend client',
  },
  {
    file: 'app/layout/StoredImage.tsx',
    reaches: ['documents/storedFiles/StorageImage'],
    why: 'the frame shows stored pictures (avatars, logos), which the documents\' stored files resolve; loaded lazily',
  },
  {
    file: 'app/layout/Layout.test.tsx',
    reaches: ['documents/storedFiles/testing/privatePictures'],
    why: 'the frame\'s test serves the stored pictures above',
  },
];

/** The room a web-relative path lies in, or null outside every room. */
export function roomOf(path) {
  const room = path.split('/')[0];
  return ROOMS.some((peers) => peers.includes(room)) ? room : null;
}

/** The level of the room a web-relative path lies in (0 lowest), or -1 outside every room. */
export function levelOf(path) {
  const room = path.split('/')[0];
  return ROOMS.findIndex((peers) => peers.includes(room));
}

/** The web-relative path (as written, without the extension it may leave out) a relative specifier names. */
export function targetOf(file, specifier) {
  if (!specifier.startsWith('./') && !specifier.startsWith('../')) return null;
  return posix.normalize(posix.join(posix.dirname(file), specifier.split('?')[0]));
}

/**
 * When `specifier`, written in the web-relative `file`, imports from a room above the file's, the two rooms;
 * otherwise null (same room, a lower room, a package, the route table, a listed arrow).
 */
export function upwardImport(file, specifier) {
  if (ROUTE_TABLE.includes(file)) return null;
  const target = targetOf(file, specifier);
  if (target === null) return null;
  const from = levelOf(file);
  const to = levelOf(target);
  if (from < 0 || to <= from) return null;
  const named = target.replace(/\.(tsx?|mjs|js)$/, '');
  if (NOT_YET_IN_ORDER.some((arrow) => arrow.file === file && arrow.reaches.includes(named))) return null;
  return { from: roomOf(file), to: roomOf(target), target: named };
}
