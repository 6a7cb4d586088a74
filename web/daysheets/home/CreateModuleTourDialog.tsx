// "Create New Tour" of the day-sheet module's home (profile administrators): a tour with status "active" for an
// existing artist or a new one owned by its creator. A taken artist name opens the duplicate-artist dialog.
import { useState } from 'react';
import { Button } from '../../app/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../app/ui/dialog';
import { Input } from '../../app/ui/input';
import { Label } from '../../app/ui/label';
import { Spinner } from '../../app/ui/spinner';
import { DuplicateArtistModal } from '../../teams/DuplicateArtistModal';
import type { DaySheetServices, DaySheetUser } from '../daySheetServices';

export interface CreateModuleTourDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  services: DaySheetServices;
  user: DaySheetUser;
  artistNames: readonly string[];
  onCreated(tour: { id: string; name: string }): void;
}

const NEW_ARTIST = '__new__';
const fieldClass = 'flex h-10 w-full rounded-lg border border-border bg-input px-3 text-sm text-foreground';

export function CreateModuleTourDialog({ open, onOpenChange, services, user, artistNames, onCreated }: CreateModuleTourDialogProps) {
  const [name, setName] = useState('');
  const [artist, setArtist] = useState('');
  const [start, setStart] = useState('');
  const [end, setEnd] = useState('');
  const [working, setWorking] = useState(false);
  const [error, setError] = useState('');
  const [duplicate, setDuplicate] = useState<{ id: string; name: string } | null>(null);

  const create = async () => {
    setWorking(true);
    setError('');
    try {
      const artistName = artist.trim();
      let artistRecord = (await services.records.Artist.list()).find((row) => row.name === artistName);
      if (!artistRecord) {
        const answer = await services.createArtist(artistName, user.email ?? null);
        if ('duplicate' in answer) {
          const found = answer.duplicate;
          setDuplicate({ id: String(found?.id ?? ''), name: String(found?.name ?? artistName) });
          return;
        }
        artistRecord = answer.created;
      }
      const tour = await services.records.Tour.create({
        id: crypto.randomUUID(),
        name: name.trim(),
        artist_name: artistName,
        artist_id: artistRecord.id ?? null,
        start_date: start,
        end_date: end || null,
        status: 'active',
      });
      setName('');
      setArtist('');
      setStart('');
      setEnd('');
      onOpenChange(false);
      onCreated({ id: String(tour.id), name: String(tour.name ?? name) });
    } catch (failure) {
      console.error('[Tourvane] Create tour failed:', failure);
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setWorking(false);
    }
  };

  const ready = name.trim() && artist.trim() && start && !working;
  return (
    <>
      <Dialog open={open} onOpenChange={onOpenChange}>
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>Create New Tour</DialogTitle>
          </DialogHeader>
          <form
            className="space-y-4"
            onSubmit={(event) => {
              event.preventDefault();
              if (ready) void create();
            }}
          >
            <div className="space-y-1.5">
              <Label htmlFor="module-tour-name">Tour Name</Label>
              <Input id="module-tour-name" value={name} onChange={(event) => setName(event.target.value)} required />
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="module-tour-artist">Artist Name</Label>
              {artistNames.length ? (
                <select
                  aria-label="Select an artist"
                  className={fieldClass}
                  value={artistNames.includes(artist) ? artist : ''}
                  onChange={(event) => setArtist(event.target.value === NEW_ARTIST ? '' : event.target.value)}
                >
                  <option value="">Select an artist</option>
                  {artistNames.map((entry) => (
                    <option key={entry} value={entry}>
                      {entry}
                    </option>
                  ))}
                  <option value={NEW_ARTIST}>+ Enter New Artist</option>
                </select>
              ) : null}
              <Input
                id="module-tour-artist"
                value={artist}
                placeholder={artistNames.length ? 'Or type new artist name...' : 'Enter artist name'}
                onChange={(event) => setArtist(event.target.value)}
              />
            </div>
            <div className="grid grid-cols-2 gap-3">
              <div className="space-y-1.5">
                <Label htmlFor="module-tour-start">Start Date</Label>
                <Input id="module-tour-start" type="date" value={start} onChange={(event) => setStart(event.target.value)} required />
              </div>
              <div className="space-y-1.5">
                <Label htmlFor="module-tour-end">End Date</Label>
                <Input id="module-tour-end" type="date" value={end} onChange={(event) => setEnd(event.target.value)} />
              </div>
            </div>
            {error ? <p className="text-sm text-red-500">{error}</p> : null}
            <Button type="submit" className="w-full" disabled={!ready}>
              {working ? <Spinner className="h-4 w-4" /> : null} Create Tour
            </Button>
          </form>
        </DialogContent>
      </Dialog>
      <DuplicateArtistModal
        open={duplicate !== null}
        onOpenChange={(next) => !next && setDuplicate(null)}
        existingArtist={duplicate}
        originalName={artist}
        onCreateNew={(newName) => {
          setArtist(newName);
          setDuplicate(null);
        }}
      />
    </>
  );
}
