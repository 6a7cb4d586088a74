// Whether a user may open a module of a tour (the page guard asks this). Reads go through the local
// store; when a local read fails, offline answers no and online asks the backend.
import { currentAccount } from './currentAccount';
import { permissionDeps } from './dependencies';
import { UNAVAILABLE, firstRow, localThenBackend } from './fallback';
import { isSuperAdminAsync } from './superAdmin';
import { isArtistOwner } from './ownership';
import type { Row } from './types';

function text(value: unknown): string | null {
  return typeof value === 'string' && value ? value : null;
}

async function artistOf(tour: Row): Promise<Row | null | typeof UNAVAILABLE> {
  const { entities, backend } = permissionDeps();
  const artistId = text(tour.artist_id);
  if (artistId) {
    // The artist row only serves the owner test; without it the member tests still decide.
    const artist = await localThenBackend(
      () => entities.Artist.get(artistId),
      () => firstRow(backend.select('artists', 'id, name, owner_email', { eq: { id: artistId } }, 1)),
    ).catch(() => null);
    return artist && artist !== UNAVAILABLE ? artist : { id: artistId };
  }
  const name = text(tour.artist_name);
  if (!name) return null;
  return localThenBackend(
    async () => (await entities.Artist.filter({ name }))[0] ?? null,
    () => firstRow(backend.select('artists', 'id, name, owner_email', { eq: { name } }, 1)),
  );
}

export async function canAccessModule(userId: string, tourId: string, moduleKey: string): Promise<boolean> {
  const { entities, backend } = permissionDeps();
  const account = await currentAccount();
  // The full test: a super administrator by a user_roles row must not depend on an earlier check's memo.
  const superAdmin = await isSuperAdminAsync(account?.email);

  const tour = await localThenBackend(
    () => entities.Tour.get(tourId),
    () => firstRow(backend.select('tours', 'artist_id, artist_name', { eq: { id: tourId } }, 1)),
  );
  if (!tour || tour === UNAVAILABLE) return false;

  const artist = await artistOf(tour);
  if (!artist || artist === UNAVAILABLE || !text(artist.id)) return false;
  const artistId = String(artist.id);

  // The artist's owner holds every module without a membership row, as the backend decides too.
  const owner = account?.id === userId && isArtistOwner(artist, account.email);
  if (superAdmin || owner) return true;

  const member = await localThenBackend(
    async () => (await entities.ArtistMember.filter({ artist_id: artistId, user_id: userId }))[0] ?? null,
    () => firstRow(backend.select('artist_members', 'id, role', { eq: { artist_id: artistId, user_id: userId } }, 1)),
  );
  if (!member || member === UNAVAILABLE) return false;
  if (member.role === 'admin') return true;

  const grant = await localThenBackend(
    async () => (await entities.UserModuleAccess.filter({ artist_member_id: String(member.id), module: moduleKey }))[0] ?? null,
    () => firstRow(backend.select('user_module_access', 'id', { eq: { artist_member_id: String(member.id), module: moduleKey } }, 1)),
  );
  return Boolean(grant && grant !== UNAVAILABLE);
}
