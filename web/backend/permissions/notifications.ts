// In-app notices sent while memberships change. A notice that cannot be sent never fails the change.
import { permissionDeps } from './dependencies';
import { newId } from './ids';

export const ARTIST_INVITATION_TITLE = 'Artist Invitation';

/** `"Name"`, or `"an artist"` when the name is unknown. */
export function quotedArtistName(name: unknown): string {
  return '"' + (typeof name === 'string' && name ? name : 'an artist') + '"';
}

export async function sendNotification(userId: string, title: string, message: string): Promise<void> {
  try {
    const { error } = await permissionDeps().backend.insert('notifications', [
      { id: newId(), user_id: userId, title, message, link: '/', is_read: false },
    ], 'id');
    if (error) console.error('[Permissions] Could not send the notification:', error.message);
  } catch (error) {
    console.error('[Permissions] Could not send the notification:', error);
  }
}

/** The artist's name as the backend has it, or null (never throws). */
export async function artistName(artistId: string): Promise<string | null> {
  try {
    const { data } = await permissionDeps().backend.select('artists', 'name', { eq: { id: artistId } }, 1);
    const name = data?.[0]?.name;
    return typeof name === 'string' ? name : null;
  } catch {
    return null;
  }
}
