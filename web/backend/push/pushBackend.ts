// What push needs from the backend: the signed-in user, the profile's time zone (a record write, through the
// entity interface) and the device's token row (table device_push_tokens, one row per token; a device's
// registration with the push service, online by nature, never kept on the device).
import type { SupabaseClient } from '@supabase/supabase-js';

export interface DeviceTokenRow {
  user_id: string;
  token: string;
  platform: string;
  last_seen_at: string;
}

export interface PushBackend {
  /** The signed-in user's id, or null. */
  currentUserId(): Promise<string | null>;
  saveTimezone(userId: string, timeZone: string): Promise<void>;
  /** Inserts the row, or takes over the row of the same token. */
  upsertToken(row: DeviceTokenRow): Promise<void>;
  deleteToken(userId: string, token: string): Promise<void>;
}

/** One id per token (a name-based UUID of its SHA-256), so taking over a token's row never changes its id. */
export async function deviceTokenRowId(token: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode('device_push_tokens:' + token)));
  digest[6] = (digest[6] & 0x0f) | 0x50;
  digest[8] = (digest[8] & 0x3f) | 0x80;
  const hex = Array.from(digest.slice(0, 16), (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function check({ error }: { error: { message: string } | null }): void {
  if (error) throw new Error(error.message);
}

/** The profile writes push makes: the entity interface's `User` (profiles). */
export interface ProfileWrites {
  update(id: string, changes: Record<string, unknown>): Promise<unknown>;
}

export function pushBackendOver(client: SupabaseClient, profiles: ProfileWrites): PushBackend {
  return {
    async currentUserId() {
      return (await client.auth.getSession()).data.session?.user?.id ?? null;
    },
    async saveTimezone(userId, timeZone) {
      await profiles.update(userId, { current_timezone: timeZone });
    },
    async upsertToken(row) {
      check(await client.from('device_push_tokens').upsert({ id: await deviceTokenRowId(row.token), ...row }, { onConflict: 'token' }));
    },
    async deleteToken(userId, token) {
      check(await client.from('device_push_tokens').delete().eq('user_id', userId).eq('token', token));
    },
  };
}
