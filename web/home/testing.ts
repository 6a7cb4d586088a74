// A fake of the home page's services for tests.
import { vi } from 'vitest';
import type { HomeServices } from './homeServices';
import type { HomeUser } from './homeTypes';

export function fakeHomeServices(user: HomeUser | null, overrides: Partial<HomeServices> = {}): HomeServices {
  return {
    isAuthenticated: vi.fn(async () => user !== null),
    me: vi.fn(async () => {
      if (!user) throw new Error('Not authenticated');
      return user;
    }),
    canReachNetwork: vi.fn(() => true),
    isMobile: vi.fn(() => false),
    invalidateModuleAccessCache: vi.fn(),
    isPrivilegedUser: vi.fn(() => false),
    leaveArtist: vi.fn(async () => undefined),
    forceFullSync: vi.fn(async () => true),
    clearHydrationState: vi.fn(),
    checkUserAdminStatus: vi.fn(async () => ({ data: { is_admin: false }, error: null })),
    superAdminEmails: () => ['boss@example.com'],
    storedSessionUser: vi.fn(async () => null),
    localProfile: vi.fn(async () => null),
    authBackup: vi.fn(() => null),
    localProfiles: vi.fn(async () => []),
    supportInboxEmail: () => 'support@example.com',
    localArtists: vi.fn(async () => []),
    localMembershipsOf: vi.fn(async () => []),
    ensureBackendSession: vi.fn(async () => undefined),
    serverArtistsOwnedBy: vi.fn(async () => []),
    serverMembershipsOf: vi.fn(async () => []),
    serverInvitedMembershipsOf: vi.fn(async () => []),
    serverPermissionsOf: vi.fn(async () => []),
    serverArtistsByIds: vi.fn(async () => []),
    goToLanding: vi.fn(),
    ...overrides,
  };
}
