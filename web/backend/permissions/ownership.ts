// Artist ownership: the owner is the user whose e-mail equals the artist's owner_email, ignoring case
// and surrounding spaces; it is never stored as a membership role.
import { normaliseEmail } from './types';

export function isArtistOwner(artist: { owner_email?: unknown } | null | undefined, email: string | null | undefined): boolean {
  const who = normaliseEmail(email);
  return who !== '' && normaliseEmail(artist?.owner_email) === who;
}
