// Fakes of the frame's services for tests.
import { vi } from 'vitest';
import type { FrameServices, FrameUser, RealtimeChangePayload, RealtimeChannelLike } from './frameTypes';

export interface FakeChannel {
  name: string;
  listeners: Array<{ filter: { event: string; filter?: string }; callback: (payload: RealtimeChangePayload) => void }>;
  removed: boolean;
}

export function fakeFrameServices(user: FrameUser | null, overrides: Partial<FrameServices> = {}) {
  const channels: FakeChannel[] = [];
  const services: FrameServices = {
    me: vi.fn(async () => {
      if (!user) throw new Error('Not authenticated');
      return user;
    }),
    updateMe: vi.fn(async () => ({})),
    logout: vi.fn(async () => undefined),
    claimPendingInvites: vi.fn(async () => undefined),
    isSuperAdminAsync: vi.fn(async () => false),
    canReachNetwork: vi.fn(() => true),
    syncAllUserData: vi.fn(async () => true),
    teamsOwnedBy: vi.fn(async () => []),
    ownsAnArtist: vi.fn(async () => false),
    unreadMessagesFor: vi.fn(async () => []),
    checkUserAdminStatus: vi.fn(async () => ({ data: { is_admin: false }, error: null })),
    superAdminEmails: () => ['boss@example.com'],
    productSiteUrl: () => 'https://tourvane.example',
    realtime: {
      channel(name) {
        const record: FakeChannel = { name, listeners: [], removed: false };
        channels.push(record);
        const channel: RealtimeChannelLike & { record: FakeChannel } = {
          record,
          on(_type, filter, callback) {
            record.listeners.push({ filter, callback });
            return channel;
          },
          subscribe: () => channel,
        };
        return channel;
      },
      removeChannel(channel) {
        (channel as unknown as { record: FakeChannel }).record.removed = true;
      },
    },
    isDesktop: () => false,
    updater: { check: vi.fn(async () => null), downloadAndInstall: vi.fn(async () => null), relaunch: vi.fn(async () => null) },
    openExternal: vi.fn(),
    screens: { SyncStatusPill: () => null, SyncQueue: () => null, ConflictResolver: () => null },
    ...overrides,
  };
  return { services, channels };
}
