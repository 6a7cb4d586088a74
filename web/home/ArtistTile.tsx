import { Loader2, X } from 'lucide-react';
import { Link } from 'react-router';
import { pagePath } from '../app/navigation/pagePath';
import { StoredImage, storedImageReference } from '../app/layout/StoredImage';
import type { HomeArtist } from './homeTypes';
import { tileGradient, tileInitial } from '../foundation/ui/tileGradient';


interface ArtistTileProps {
  artist: HomeArtist;
  index: number;
  canLeave: boolean;
  leaving: boolean;
  onLeave: () => void;
}

/** A square tile leading to the artist's tours; the tour list is its own page once it is built. */
export function ArtistTile({ artist, index, canLeave, leaving, onLeave }: ArtistTileProps) {
  const name = artist.name ?? '';
  const logo = storedImageReference(artist.logo_url);
  const body = (
    <>
      {logo ? (
        <StoredImage src={logo} alt="" data-testid="artist-logo" className="absolute inset-0 h-full w-full object-contain p-6" />
      ) : (
        <div className="absolute inset-0 flex items-center justify-center text-6xl font-black text-white/90" style={{ background: tileGradient(name) }}>
          {tileInitial(name)}
        </div>
      )}
      <div className="absolute inset-x-0 bottom-0 bg-gradient-to-t from-black/80 to-transparent p-3 text-white">
        <p data-testid="artist-tile-name" className="font-semibold leading-tight [overflow-wrap:anywhere]">{name}</p>
        <p className="text-xs text-white/80">View tours →</p>
      </div>
    </>
  );
  const tileClass = 'relative block aspect-square overflow-hidden rounded-2xl border border-border bg-surface transition-transform hover:scale-[1.03]';
  const href = pagePath('ArtistTours') + '?artist=' + encodeURIComponent(name);
  return (
    <div className="relative" style={{ animation: `tv-tile-in 0.3s ease ${index * 50}ms both` }} data-testid="artist-tile">
      <Link to={href} className={tileClass}>
        {body}
      </Link>
      {canLeave ? (
        <button
          type="button"
          title={`Remove yourself from ${name}`}
          aria-label={`Remove yourself from ${name}`}
          disabled={leaving}
          onClick={onLeave}
          className="absolute right-2 top-2 flex h-7 w-7 items-center justify-center rounded-full bg-black/60 text-white hover:bg-black/80"
        >
          {leaving ? <Loader2 className="h-4 w-4 animate-spin" /> : <X className="h-4 w-4" />}
        </button>
      ) : null}
    </div>
  );
}
