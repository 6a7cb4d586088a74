// Writing an artist: a new name goes through the backend's rename (which renames every copy of the name
// with it), every other field through the entity interface.
import type { Artist } from './artistTypes';
import type { ArtistStore } from './artistStore';

export interface ToastText {
  title: string;
  description: string;
}

const RENAME_ERRORS: ReadonlyArray<[code: string, text: ToastText]> = [
  [
    'name_taken',
    {
      title: 'Artist name already exists',
      description: 'This artist already exists - please contact the admin to join the crew or try another name',
    },
  ],
  ['not_authorised', { title: 'Not authorised', description: 'You need to be an admin of this artist to rename it.' }],
  ['name_required', { title: 'Name required', description: 'Please enter a name for the artist.' }],
];

/** The toast of a failed artist update, by the code its message carries. */
export function artistUpdateErrorToast(error: unknown): ToastText {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  const known = RENAME_ERRORS.find(([code]) => message.includes(code));
  return known ? known[1] : { title: 'Error', description: message || 'Failed to update artist.' };
}

export async function updateArtist(store: Pick<ArtistStore, 'renameArtist' | 'records'>, artistId: string, changes: Partial<Artist>): Promise<void> {
  const { name, ...others } = changes;
  if (name !== undefined) await store.renameArtist(artistId, String(name ?? ''));
  if (Object.keys(others).length > 0) await store.records.Artist.update(artistId, others);
}

/** Creates the artist owned by the user and the user's admin membership of it. */
export async function createArtist(store: Pick<ArtistStore, 'records'>, name: string, user: { id: string; email: string | null }): Promise<Artist> {
  const artist = await store.records.Artist.create({ name, owner_email: user.email });
  try {
    await store.records.ArtistMember.create({ artist_id: artist.id, user_id: user.id, role: 'admin' });
  } catch (error) {
    console.error('[ArtistManagement] Could not create artist membership:', error);
  }
  return artist;
}
