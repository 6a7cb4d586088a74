// The older access model: per-e-mail grants of one artist (ArtistUserPermission) with the modules
// they allow. Writers default the list to three modules; an older single-module row names its module.
import type { ModuleKey } from './modules';
import { ALL_MODULES } from './modules';
import { normaliseEmail, type Row } from './types';

/** What writers store when no list is given, and what most readers assume for a row without one. */
export const DEFAULT_GRANT_MODULES: readonly ModuleKey[] = ['budgeting', 'on_the_road', 'tourvane'];

/** The modules a grant allows; `whenMissing` for a row without a list (some pages count all modules). */
export function grantModules(grant: Row, whenMissing: readonly string[] = DEFAULT_GRANT_MODULES): string[] {
  if (Array.isArray(grant.allowed_modules)) return grant.allowed_modules.filter((module): module is string => typeof module === 'string');
  if (typeof grant.module === 'string' && grant.module) return [grant.module];
  return [...whenMissing];
}

export function grantAllowsModule(grant: Row, moduleKey: string, whenMissing: readonly string[] = DEFAULT_GRANT_MODULES): boolean {
  return grantModules(grant, whenMissing).includes(moduleKey);
}

/** The grants of one user (by e-mail, ignoring case), optionally for one artist by name (trimmed, ignoring case). */
export function grantsOf(grants: readonly Row[], email: string | null | undefined, artistName?: string | null): Row[] {
  const who = normaliseEmail(email);
  if (!who) return [];
  const artist = artistName === undefined ? undefined : normaliseEmail(artistName);
  return grants.filter((grant) => normaliseEmail(grant.user_email) === who && (artist === undefined || normaliseEmail(grant.artist_name) === artist));
}

export { ALL_MODULES };
