// The real services behind the home page; loaded on demand so the route table imports nothing heavy.
import { readBackup } from '../backend/auth/sessionCache';
import { invalidateModuleAccessCache, isPrivilegedUser, leaveArtist } from '../backend/permissions';
import { appClient, canReachNetwork, supabase } from '../app/wiring/appClient';
import { clearHydrationState, forceFullSync } from '../store/entities';
import { navigateToPage } from '../app/navigation/navigateToPage';
import { isMobile } from '../foundation/platform';
import { settings } from '../foundation/settings';
import type { HomeServices } from './homeServices';
import type { HomeArtist, HomeUser } from './homeTypes';

/** An e-mail as an exact, case-insensitive ilike pattern: its wildcard characters are escaped. */
export function exactIlikePattern(text: string): string {
  return text.replace(/[\\%_]/g, (character) => '\\' + character);
}

async function rows<T>(query: PromiseLike<{ data: unknown; error: { message: string } | null }>): Promise<T[]> {
  const { data, error } = await query;
  if (error) throw new Error(error.message);
  return (data ?? []) as T[];
}

const { entities } = appClient;

export const homeServices: HomeServices = {
  isAuthenticated: () => appClient.auth.isAuthenticated(),
  me: () => appClient.auth.me() as Promise<HomeUser>,
  canReachNetwork,
  isMobile,
  invalidateModuleAccessCache,
  isPrivilegedUser,
  leaveArtist,
  forceFullSync,
  clearHydrationState,
  checkUserAdminStatus: () => appClient.functions.invoke('checkUserAdminStatus', {}),
  superAdminEmails: () => settings.superAdminEmails,
  async storedSessionUser() {
    const user = (await supabase.auth.getSession()).data.session?.user;
    return user ? { id: user.id, email: user.email ?? null } : null;
  },
  localProfile: async (id) => (await entities.User.get(id)) as HomeUser | null,
  authBackup() {
    const backup = readBackup();
    if (!backup) return null;
    return { ...(backup.profile ?? {}), ...backup.user, id: backup.user.id, email: backup.user.email ?? null } as HomeUser;
  },
  localProfiles: async () => (await entities.User.list()) as unknown as HomeUser[],
  supportInboxEmail: () => settings.supportInboxEmail,
  localArtists: async () => (await entities.Artist.list()) as unknown as HomeArtist[],
  localMembershipsOf: (userId) => entities.ArtistMember.filter({ user_id: userId }),
  async ensureBackendSession() {
    if ((await supabase.auth.getSession()).data.session) return;
    const { error } = await supabase.auth.refreshSession();
    if (error) console.warn('[Index] Session refresh failed:', error.message);
  },
  serverArtistsOwnedBy: (email) => rows(supabase.from('artists').select('*').ilike('owner_email', exactIlikePattern(email))),
  serverMembershipsOf: (userId) => rows(supabase.from('artist_members').select('id, artist_id, user_id, role').eq('user_id', userId)),
  serverInvitedMembershipsOf: (email) => rows(supabase.from('artist_members').select('id, artist_id').ilike('invited_email', exactIlikePattern(email))),
  serverPermissionsOf: (email) =>
    rows(supabase.from('artist_permissions').select('id, artist_id, user_email, permission_level').ilike('user_email', exactIlikePattern(email))),
  serverArtistsByIds: (ids) => rows(supabase.from('artists').select('*').in('id', ids)),
  goToLanding: () => navigateToPage('Landing'),
};
