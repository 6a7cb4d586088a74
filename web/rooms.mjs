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

/**
 * Folders outside the order: tests that check every room at once or run rooms joined as start-up joins them (tests
 * only), and build and test scripts.
 */
export const OUTSIDE_ROOMS = ['acrossRooms', 'scripts'];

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
function targetOf(file, specifier) {
  if (!specifier.startsWith('./') && !specifier.startsWith('../')) return null;
  return posix.normalize(posix.join(posix.dirname(file), specifier.split('?')[0]));
}

/**
 * When `specifier`, written in the web-relative `file`, imports from a room above the file's, the two rooms;
 * otherwise null (same room, a lower room, a package, the route table).
 */
export function upwardImport(file, specifier) {
  if (ROUTE_TABLE.includes(file)) return null;
  const target = targetOf(file, specifier);
  if (target === null) return null;
  const from = levelOf(file);
  const to = levelOf(target);
  if (from < 0 || to <= from) return null;
  return { from: roomOf(file), to: roomOf(target), target: target.replace(/\.(tsx?|mjs|js)$/, '') };
}
