// "New thread" on a show date: a named conversation with any addresses, its first message sent at once.
import { useState } from 'react';
import { reportConfirmed } from '../../foundation/feedback/confirmedOutcome';
import { useToast } from '../../app/toast/useToast';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { RichTextEditor } from '../../documents/richtext/RichTextEditor';
import { readConnectionStatus, connectedMailbox } from '../../teams/profile/mail/connectionStatus';
import { threadAddresses } from '../customThread';
import { createCustomThread } from './customThreads';

interface Props {
  open: boolean;
  tourId: string;
  date: { id: string; name?: string | null; date?: string | null };
  user: { email?: string | null; full_name?: string | null };
  lightMode: boolean;
  onClose(): void;
  onCreated(category: string): void;
}

export function NewThreadDialog({ open, tourId, date, user, lightMode, onClose, onCreated }: Props) {
  const { toast } = useToast();
  const [name, setName] = useState('');
  const [to, setTo] = useState('');
  const [cc, setCc] = useState('');
  const [html, setHtml] = useState('');
  const [busy, setBusy] = useState(false);
  const ready = name.trim() !== '' && threadAddresses(to).length > 0;

  const create = async () => {
    setBusy(true);
    await reportConfirmed(
      async () => {
        const status = await readConnectionStatus().catch(() => null);
        const mailbox = connectedMailbox(status);
        return createCustomThread({ tourId, date, name, toText: to, ccText: cc, html, user, connectedEmail: mailbox?.connected_email ?? null });
      },
      {
        success: (made) => {
          toast({ title: 'Thread created', description: '"' + name.trim() + '" sent to ' + made.recipient });
          setName('');
          setTo('');
          setCc('');
          setHtml('');
          onCreated(made.category);
        },
        failure: (message) => toast({ title: 'Could not create thread', description: message, variant: 'destructive' }),
      },
    );
    setBusy(false);
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && !busy && onClose()}>
      <DialogContent className="max-w-xl">
        <DialogHeader>
          <DialogTitle>New thread · {date.name}</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-3">
          <div className="flex flex-col gap-1">
            <Label htmlFor="thread-name">Thread name</Label>
            <Input id="thread-name" maxLength={60} value={name} onChange={(e) => setName(e.target.value)} placeholder="e.g. Band Logistics" />
          </div>
          <div className="flex flex-col gap-1">
            <Label htmlFor="thread-to">To</Label>
            <Input id="thread-to" value={to} onChange={(e) => setTo(e.target.value)} placeholder="one or more email addresses, comma-separated" />
          </div>
          <div className="flex flex-col gap-1">
            <Label htmlFor="thread-cc">
              CC <span className="text-muted-foreground">(optional)</span>
            </Label>
            <Input id="thread-cc" value={cc} onChange={(e) => setCc(e.target.value)} placeholder="comma-separated" />
          </div>
          <div className="flex flex-col gap-1">
            <Label>
              First message <span className="text-muted-foreground">(optional)</span>
            </Label>
            <RichTextEditor value={html} onChange={setHtml} placeholder="Type your opening message…" lightMode={lightMode} />
          </div>
        </div>
        <DialogFooter>
          <Button variant="secondary" onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={() => void create()} disabled={!ready || busy}>
            {busy ? 'Sending…' : 'Create & send'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
