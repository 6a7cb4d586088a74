// Shown by create-tour forms when the artist name they were given already exists: create a new artist
// under another name, or ask the existing artist's admins for access.
import { useState } from 'react';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import { Input } from '../foundation/ui/input';
import { Label } from '../foundation/ui/label';
import { PENDING_REQUEST_EXISTS, sendAccessRequest, type RequestedRole } from './artists/accessRequests';
import { useArtistStore } from './artists/artistStore';
import type { Artist } from './artists/artistTypes';
import { toast } from '../foundation/ui/toaster';

export interface DuplicateArtistModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  existingArtist: Pick<Artist, 'id' | 'name'> | null;
  /** The name typed in the create-tour form. */
  originalName: string;
  onCreateNew: (newName: string) => void;
}

type Step = 'choice' | 'rename' | 'request';

const fieldClass = 'flex h-10 w-full rounded-lg border border-border bg-input px-3 text-sm text-foreground';

export function DuplicateArtistModal({ open, onOpenChange, existingArtist, originalName, onCreateNew }: DuplicateArtistModalProps) {
  const store = useArtistStore();
  const [step, setStep] = useState<Step>('choice');
  const [newName, setNewName] = useState('');
  const [role, setRole] = useState<RequestedRole>('viewer');
  const [message, setMessage] = useState('');
  const [sending, setSending] = useState(false);
  const artistName = existingArtist?.name ?? originalName;

  function reset() {
    setStep('choice');
    setNewName('');
    setRole('viewer');
    setMessage('');
  }

  function close() {
    reset();
    onOpenChange(false);
  }

  function createNew() {
    const name = newName.trim();
    if (!name || name === originalName.trim()) {
      toast.warning('Please enter a different artist name');
      return;
    }
    onCreateNew(name);
    close();
  }

  async function sendRequest() {
    if (!store || !existingArtist) return;
    setSending(true);
    try {
      const user = await store.me();
      await sendAccessRequest(store.records.ArtistAccessRequest, user, existingArtist, role, message);
      toast.success('Access request sent to artist admins!');
      close();
    } catch (error) {
      const code = (error as { code?: unknown } | null)?.code;
      const text = error instanceof Error ? error.message : String(error);
      toast.error(code === PENDING_REQUEST_EXISTS ? text : 'Failed to send request: ' + text);
    } finally {
      setSending(false);
    }
  }

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Artist Already Exists</DialogTitle>
          {step === 'choice' && (
            <DialogDescription>
              An artist named &ldquo;{artistName}&rdquo; already exists.
            </DialogDescription>
          )}
        </DialogHeader>

        {step === 'choice' && (
          <div className="flex flex-col gap-3">
            <p className="text-sm">What would you like to do?</p>
            <Button variant="secondary" onClick={() => setStep('rename')}>
              Create a New Artist (Different Name)
            </Button>
            <Button variant="secondary" onClick={() => setStep('request')} disabled={!existingArtist}>
              Request Access to Existing Artist
            </Button>
          </div>
        )}

        {step === 'rename' && (
          <div className="flex flex-col gap-3">
            <p className="text-sm">Enter a unique name for your new artist:</p>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="duplicate-artist-name">Artist Name</Label>
              <Input
                id="duplicate-artist-name"
                placeholder="Enter different name"
                value={newName}
                onChange={(event) => setNewName(event.target.value)}
              />
            </div>
            <DialogFooter>
              <Button variant="outline" onClick={() => setStep('choice')}>
                Back
              </Button>
              <Button onClick={createNew}>Create New Artist</Button>
            </DialogFooter>
          </div>
        )}

        {step === 'request' && (
          <div className="flex flex-col gap-3">
            <p className="text-sm">Request access to &ldquo;{artistName}&rdquo;</p>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="duplicate-artist-role">Permission Level</Label>
              <select
                id="duplicate-artist-role"
                className={fieldClass}
                value={role}
                onChange={(event) => setRole(event.target.value as RequestedRole)}
              >
                <option value="viewer">Viewer (View only)</option>
                <option value="editor">Editor (Full edit access)</option>
              </select>
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="duplicate-artist-message">Message (Optional)</Label>
              <textarea
                id="duplicate-artist-message"
                className="min-h-20 w-full rounded-lg border border-border bg-input px-3 py-2 text-sm text-foreground placeholder:text-muted-foreground"
                placeholder="Tell the admin why you need access..."
                value={message}
                onChange={(event) => setMessage(event.target.value)}
              />
            </div>
            <DialogFooter>
              <Button variant="outline" onClick={() => setStep('choice')}>
                Back
              </Button>
              <Button onClick={() => void sendRequest()} disabled={sending}>
                {sending ? 'Sending...' : 'Send Request'}
              </Button>
            </DialogFooter>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
