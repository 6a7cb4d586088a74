// The modules' small "Create New Tour" dialog. What it offers and writes lives in moduleTourForm.ts; a taken
// artist name opens the duplicate-artist dialog, whose new name comes back into the artist field.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { Spinner } from '../../foundation/ui/spinner';
import { DuplicateArtistModal } from '../../teams/DuplicateArtistModal';
import { EMPTY_MODULE_TOUR_FORM, createModuleTour, moduleTourFormReady, type ModuleTourCreationPorts, type ModuleTourFormValues } from './moduleTourForm';

export interface CreateModuleTourDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The artists the user may edit, offered by the selector. */
  artistNames: readonly string[];
  ports: ModuleTourCreationPorts;
  onCreated(tour: { id: string; name: string }): void;
}

const NEW_ARTIST = '__new__';
const selectClass = 'flex h-10 w-full rounded-lg border border-border bg-input px-3 text-sm text-foreground';

export function CreateModuleTourDialog({ open, onOpenChange, artistNames, ports, onCreated }: CreateModuleTourDialogProps) {
  const [values, setValues] = useState<ModuleTourFormValues>(EMPTY_MODULE_TOUR_FORM);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState('');
  const [duplicate, setDuplicate] = useState<{ id: string; name: string } | null>(null);
  const set = (field: keyof ModuleTourFormValues) => (value: string) => setValues((current) => ({ ...current, [field]: value }));

  const submit = async () => {
    setWorking(true);
    setError('');
    try {
      const answer = await createModuleTour(values, ports);
      if ('duplicate' in answer) {
        if (answer.duplicate) setDuplicate(answer.duplicate);
        else setError(`An artist named "${values.artist.trim()}" already exists.`);
        return;
      }
      setValues(EMPTY_MODULE_TOUR_FORM);
      onOpenChange(false);
      onCreated(answer.tour);
    } catch (failure) {
      console.error('[CreateModuleTour] Create tour failed:', failure instanceof Error ? failure.message : String(failure));
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setWorking(false);
    }
  };

  const ready = moduleTourFormReady(values) && !working;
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
              if (ready) void submit();
            }}
          >
            <div className="space-y-1.5">
              <Label htmlFor="module-tour-name">Tour Name</Label>
              <Input id="module-tour-name" value={values.name} onChange={(event) => set('name')(event.target.value)} required />
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="module-tour-artist">Artist Name</Label>
              {artistNames.length ? (
                <select
                  aria-label="Choose an artist"
                  className={selectClass}
                  value={artistNames.includes(values.artist) ? values.artist : ''}
                  onChange={(event) => set('artist')(event.target.value === NEW_ARTIST ? '' : event.target.value)}
                >
                  <option value="">Choose an artist</option>
                  {artistNames.map((name) => (
                    <option key={name} value={name}>
                      {name}
                    </option>
                  ))}
                  <option value={NEW_ARTIST}>+ Enter New Artist</option>
                </select>
              ) : null}
              <Input
                id="module-tour-artist"
                value={values.artist}
                placeholder={artistNames.length ? 'Or type new artist name...' : 'Enter artist name'}
                onChange={(event) => set('artist')(event.target.value)}
              />
            </div>
            <div className="grid grid-cols-2 gap-3">
              <div className="space-y-1.5">
                <Label htmlFor="module-tour-start">Start Date</Label>
                <Input id="module-tour-start" type="date" value={values.start} onChange={(event) => set('start')(event.target.value)} required />
              </div>
              <div className="space-y-1.5">
                <Label htmlFor="module-tour-end">End Date</Label>
                <Input id="module-tour-end" type="date" value={values.end} onChange={(event) => set('end')(event.target.value)} />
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
        originalName={values.artist}
        onCreateNew={(newName) => {
          set('artist')(newName);
          setDuplicate(null);
        }}
      />
    </>
  );
}
