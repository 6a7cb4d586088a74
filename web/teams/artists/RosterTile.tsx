// One artist of the roster: its logo (or the name's gradient and initial), its name and counts; on hover
// the logo, rename and delete buttons.
import { CloudOff, ImageUp, Pencil, Trash2 } from 'lucide-react';
import { useRef } from 'react';
import { tileGradient, tileInitial } from '../../foundation/ui/tileGradient';
import { StoredImage, storedImageReference } from '../../app/layout/StoredImage';
import type { Artist } from './artistTypes';

export function ArtistBadge({ artist, className }: { artist: Artist; className: string }) {
  const logo = storedImageReference(artist.logo_url);
  const name = String(artist.name ?? '');
  return logo ? (
    <StoredImage src={logo} alt="" className={`${className} object-contain`} />
  ) : (
    <div className={`${className} flex items-center justify-center font-black text-white/90`} style={{ background: tileGradient(name) }}>
      {tileInitial(name)}
    </div>
  );
}

interface RosterTileProps {
  artist: Artist;
  line: string;
  /** The backend refused the artist: it lives on this device only until it is renamed or discarded. */
  notSent?: boolean;
  onOpen: () => void;
  onLogo: (file: File) => void;
  onRename: () => void;
  onDelete: () => void;
}

const actionClass = 'flex h-8 w-8 items-center justify-center rounded-full bg-black/60 text-white hover:bg-black/80';

export function RosterTile({ artist, line, notSent = false, onOpen, onLogo, onRename, onDelete }: RosterTileProps) {
  const fileInput = useRef<HTMLInputElement>(null);
  const name = String(artist.name ?? '');
  return (
    <div
      className={`group relative aspect-square overflow-hidden rounded-2xl border bg-surface ${notSent ? 'border-destructive ring-2 ring-destructive/60' : 'border-border'}`}
      data-testid="roster-tile"
    >
      <button type="button" className="absolute inset-0 text-left" onClick={onOpen} aria-label={`Open ${name}`}>
        <ArtistBadge artist={artist} className="absolute inset-0 h-full w-full text-6xl" />
        <div className="absolute inset-x-0 bottom-0 bg-gradient-to-t from-black/80 to-transparent p-3 text-white">
          <p className="font-semibold leading-tight [overflow-wrap:anywhere]">{name}</p>
          <p className="text-xs text-white/80">{line}</p>
        </div>
      </button>
      {notSent && (
        <span className="absolute left-2 top-2 inline-flex items-center gap-1 rounded-full bg-destructive px-2 py-0.5 text-xs font-semibold text-destructive-foreground">
          <CloudOff className="h-3.5 w-3.5" aria-hidden />
          Not sent
        </span>
      )}
      <div className="absolute right-2 top-2 flex gap-1 opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
        <button type="button" className={actionClass} title="Update logo" aria-label="Update logo" onClick={() => fileInput.current?.click()}>
          <ImageUp className="h-4 w-4" />
        </button>
        <button type="button" className={actionClass} title="Rename" aria-label="Rename" onClick={onRename}>
          <Pencil className="h-4 w-4" />
        </button>
        <button type="button" className={actionClass} title="Delete" aria-label="Delete" onClick={onDelete}>
          <Trash2 className="h-4 w-4" />
        </button>
      </div>
      <input
        ref={fileInput}
        type="file"
        accept="image/*"
        className="hidden"
        data-testid="logo-input"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) onLogo(file);
        }}
      />
    </div>
  );
}
