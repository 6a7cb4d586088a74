// The modules' small "Create New Tour" form (day sheets, on the road): which artists it offers, what it writes,
// and the creation itself (the artist when none has the name, then the running tour). A taken artist name is
// answered, not thrown.
import { textKey } from '../../foundation/textKeys';
import { linkNewTour, type ModuleLinkStore } from '../../teams/artists/moduleLinks';

type Row = Record<string, unknown>;

export interface ModuleTourFormValues {
  name: string;
  artist: string;
  start: string;
  end: string;
}

export const EMPTY_MODULE_TOUR_FORM: ModuleTourFormValues = { name: '', artist: '', start: '', end: '' };

export interface NamedArtist {
  id: string;
  name?: string | null;
}

/** The artists the form offers: every named artist for profile role "admin", else those of the user's "editor" grants. */
export function moduleFormArtists(artists: readonly NamedArtist[], viewer: { admin: boolean; editorArtistNames?: readonly string[] | null }): string[] {
  const editable = new Set((viewer.editorArtistNames ?? []).map(textKey));
  const names = artists.map((artist) => artist.name ?? '').filter((name) => name.trim() !== '' && (viewer.admin || editable.has(textKey(name))));
  return [...new Set(names)].sort((a, b) => a.localeCompare(b));
}

/** Tour name, artist and start day are required. */
export function moduleTourFormReady(values: ModuleTourFormValues): boolean {
  return values.name.trim() !== '' && values.artist.trim() !== '' && values.start !== '';
}

export function artistNamed<A extends NamedArtist>(artists: readonly A[], name: string): A | undefined {
  const key = textKey(name);
  return key === '' ? undefined : artists.find((artist) => textKey(artist.name) === key);
}

/** The tour the form writes: the four fields, the artist's id, and status "active". */
export function moduleTourRecord(values: ModuleTourFormValues, artist: NamedArtist): Row {
  return {
    name: values.name.trim(),
    artist_name: artist.name ?? values.artist.trim(),
    artist_id: artist.id,
    start_date: values.start,
    end_date: values.end || null,
    status: 'active',
  };
}

export interface ModuleTourCreationPorts {
  listArtists(): Promise<NamedArtist[]>;
  /** Creates the artist; a name another artist holds answers that artist (or null when it cannot be read). */
  createArtist(name: string, ownerEmail: string | null): Promise<{ created: Row } | { duplicate: Row | null }>;
  createTour(record: Row): Promise<Row>;
  /** Where the new tour's module links are written. */
  moduleLinks: ModuleLinkStore;
  currentUserEmail(): Promise<string | null>;
  invalidate(queryKey: readonly unknown[]): Promise<void> | void;
}

export type ModuleTourCreation = { tour: { id: string; name: string } } | { duplicate: { id: string; name: string } | null };

export async function createModuleTour(values: ModuleTourFormValues, ports: ModuleTourCreationPorts): Promise<ModuleTourCreation> {
  const typed = values.artist.trim();
  let artist = artistNamed(await ports.listArtists(), typed);
  if (!artist) {
    const answer = await ports.createArtist(typed, await ports.currentUserEmail());
    if ('duplicate' in answer) {
      const found = answer.duplicate;
      return { duplicate: found ? { id: String(found.id ?? ''), name: String(found.name ?? typed) } : null };
    }
    artist = { id: String(answer.created.id), name: String(answer.created.name ?? typed) };
    await ports.invalidate(['artists']);
  }
  const tour = await ports.createTour(moduleTourRecord(values, artist));
  await linkNewTour(ports.moduleLinks, String(tour.id), await ports.currentUserEmail());
  await ports.invalidate(['tours']);
  return { tour: { id: String(tour.id), name: String(tour.name ?? values.name.trim()) } };
}
