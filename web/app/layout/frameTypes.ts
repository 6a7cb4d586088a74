// The services the frame calls, as narrow types: the real wiring (frameWiring.ts) satisfies them and
// tests hand in small fakes.
import type { ComponentType } from 'react';
import type { UpdaterPort } from './updateFlow';

export interface FrameUser {
  id: string;
  email?: string | null;
  role?: unknown;
  full_name?: unknown;
  profile_image_url?: unknown;
  light_mode?: unknown;
  [field: string]: unknown;
}

export interface FunctionAnswer {
  data: unknown;
  error: { message?: string } | null;
}

/** The part of the backend client's realtime channel that the frame uses (supabase-js `RealtimeChannel`). */
export interface RealtimeChannelLike {
  on(
    type: 'postgres_changes',
    filter: { event: '*' | 'INSERT' | 'UPDATE' | 'DELETE'; schema: string; table: string; filter?: string },
    callback: (payload: RealtimeChangePayload) => void,
  ): RealtimeChannelLike;
  subscribe(): unknown;
}

export interface RealtimeClientLike {
  channel(name: string): RealtimeChannelLike;
  removeChannel(channel: RealtimeChannelLike): unknown;
}

export interface RealtimeChangePayload {
  eventType: 'INSERT' | 'UPDATE' | 'DELETE';
  new: Record<string, unknown> | null;
  old: Record<string, unknown> | null;
}

export interface FrameServices {
  me(): Promise<FrameUser>;
  updateMe(changes: Record<string, unknown>): Promise<unknown>;
  logout(): Promise<void>;
  claimPendingInvites(): Promise<void>;
  isSuperAdminAsync(email: string | null | undefined): Promise<boolean>;
  canReachNetwork(): boolean;
  syncAllUserData(userId: string): Promise<boolean>;
  /** `Team` records whose owner_user_id is the given user. */
  teamsOwnedBy(userId: string): Promise<unknown[]>;
  /** Whether an artist's owner e-mail is this address (the device's copy, else the backend's). */
  ownsAnArtist(email: string): Promise<boolean>;
  /** `Message` records with the given recipient_email and status "unread". */
  unreadMessagesFor(recipientEmail: string): Promise<unknown[]>;
  checkUserAdminStatus(): Promise<FunctionAnswer>;
  superAdminEmails(): readonly string[];
  productSiteUrl(): string;
  realtime: RealtimeClientLike;
  isDesktop(): boolean;
  updater: UpdaterPort;
  openExternal(url: string): void;
  /** The synchronisation screens the frame hosts (the store's pill, problem badge and conflict list). */
  screens: {
    SyncStatusPill: ComponentType<{ lightMode?: boolean }>;
    SyncQueue: ComponentType<{ lightMode?: boolean }>;
    ConflictResolver: ComponentType;
  };
}
