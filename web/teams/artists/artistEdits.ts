// Writing an artist: a new name goes through the backend's rename (which renames every copy of the name
// with it), every other field through the entity interface. An artist the backend does not have yet (made on
// this device, its create still queued or refused, a name taken meanwhile say) is renamed here: it and the
// copies of its name in the records that name it, so that all of them are sent with the new name.
import type { Artist } from './artistTypes';
import type { ArtistStore, RecordPort } from './artistStore';
import { textKey } from '../../foundation/textKeys';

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

/** The toast of a failed artist update, by the code its message carries (a refused name as the backend says it). */
export function artistUpdateErrorToast(error: unknown): ToastText {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  const code = /duplicate key|violates unique constraint/.test(message) ? 'name_taken' : message;
  const known = RENAME_ERRORS.find(([name]) => code.includes(name));
  return known ? known[1] : { title: 'Error', description: message || 'Failed to update artist.' };
}

/** The records that carry a copy of their artist's name (the backend's rename renames them with it). */
export const ARTIST_NAME_COPIES = ['Tour', 'CrewMember', 'ArtistUserPermission', 'ArtistAccessRequest', 'TeamInvite'] as const;

type NameCopy = { id: string; artist_id?: unknown; artist_name?: unknown };
type NamedRecords = Record<(typeof ARTIST_NAME_COPIES)[number], Pick<RecordPort<NameCopy>, 'list' | 'update'>> & {
  Artist: Pick<RecordPort<Artist>, 'update'>;
};

/**
 * Renames an artist the backend does not have yet, on this device: first every record naming it (by its id, or
 * by its old name when it has no artist id: such a record takes the artist's id too, so that it waits for the
 * artist instead of being sent under a name the backend gives another artist), then the artist, whose send lets
 * them follow. A refusal of the new name is answered after the copies were renamed, so that they follow the
 * artist whatever name it is sent with.
 */
export async function renameArtistOnDevice(records: NamedRecords, artist: Pick<Artist, 'id' | 'name'>, newName: string): Promise<void> {
  const name = newName.trim();
  if (!name) throw new Error('name_required');
  const oldKey = textKey(artist.name);
  let failure: unknown = null;
  for (const entity of ARTIST_NAME_COPIES) {
    const copies = (await records[entity].list()).filter(
      (row) => row.artist_id === artist.id || (!row.artist_id && oldKey !== '' && textKey(row.artist_name) === oldKey),
    );
    for (const row of copies) {
      if (row.artist_name === name && row.artist_id === artist.id) continue;
      try {
        await records[entity].update(row.id, { artist_name: name, artist_id: artist.id });
      } catch (error) {
        failure ??= error;
      }
    }
  }
  await records.Artist.update(artist.id, { name });
  if (failure) throw failure;
}

export async function updateArtist(
  store: Pick<ArtistStore, 'renameArtist' | 'records' | 'awaitsFirstSend'>,
  artist: Pick<Artist, 'id' | 'name'>,
  changes: Partial<Artist>,
): Promise<void> {
  const { name, ...others } = changes;
  if (name !== undefined) {
    if (await store.awaitsFirstSend('artists', artist.id)) await renameArtistOnDevice(store.records as unknown as NamedRecords, artist, String(name ?? ''));
    else await store.renameArtist(artist.id, String(name ?? ''));
  }
  if (Object.keys(others).length > 0) await store.records.Artist.update(artist.id, others);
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
