// The roster of owned artists: which artists, the counters and the tile lines.
import type { Artist, CrewMember, Tour } from './artistTypes';
import { sameEmail } from '../../foundation/textKeys';

export function byName(a: Pick<Artist, 'name'>, b: Pick<Artist, 'name'>): number {
  return String(a.name ?? '').localeCompare(String(b.name ?? ''));
}

/** The local artists the user owns (offline), sorted by name. */
export function ownedArtists(artists: readonly Artist[], email: string | null | undefined): Artist[] {
  return artists.filter((artist) => sameEmail(artist.owner_email, email) && artist.is_deleted !== true).sort(byName);
}

export function searchArtists(artists: readonly Artist[], text: string): Artist[] {
  const wanted = text.trim().toLowerCase();
  return wanted ? artists.filter((artist) => String(artist.name ?? '').toLowerCase().includes(wanted)) : [...artists];
}

/** Crew and tours belong to an artist by its name. */
export function crewOf(crew: readonly CrewMember[], artistName: unknown): CrewMember[] {
  return crew.filter((member) => member.artist_name === artistName);
}

/** Tours that count as active: not completed, and neither in the bin nor archived. */
export function isActiveTour(tour: Tour): boolean {
  return tour.status !== 'completed' && tour.status !== 'deleted' && tour.status !== 'archived' && !tour.deleted_at;
}

export function toursOf(tours: readonly Tour[], artistName: unknown): Tour[] {
  return tours.filter((tour) => tour.artist_name === artistName && tour.status !== 'deleted' && !tour.deleted_at);
}

export interface RosterCounts {
  artists: number;
  crew: number;
  activeTours: number;
}

export function rosterCounts(artists: readonly Artist[], crew: readonly CrewMember[], tours: readonly Tour[]): RosterCounts {
  const names = new Set(artists.map((artist) => artist.name));
  return {
    artists: artists.length,
    crew: crew.filter((member) => names.has(member.artist_name ?? null)).length,
    activeTours: tours.filter((tour) => names.has(tour.artist_name ?? null) && isActiveTour(tour)).length,
  };
}

/** "3 crew", followed by " · 2 tours" when the artist has tours. */
export function tileLine(crewCount: number, tourCount: number): string {
  const crew = `${crewCount} crew`;
  return tourCount > 0 ? `${crew} · ${tourCount} ${tourCount === 1 ? 'tour' : 'tours'}` : crew;
}
