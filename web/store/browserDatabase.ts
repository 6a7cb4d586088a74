// The browser store (IndexedDB through Dexie): database "tourvane", schema version 20 with every table but
// the two the browser never needed, version 21 adding funding_sources.
import Dexie from 'dexie';
import { DEXIE_BASE_VERSION, DEXIE_FUNDING_VERSION, TABLE_SCHEMAS, dexieStores } from './schema';

export const BROWSER_DATABASE = 'tourvane';

export function createBrowserDatabase(name: string = BROWSER_DATABASE): Dexie {
  const db = new Dexie(name);
  db.version(DEXIE_BASE_VERSION).stores(dexieStores(false));
  db.version(DEXIE_FUNDING_VERSION).stores({ funding_sources: TABLE_SCHEMAS.funding_sources.join(', ') });
  return db;
}
