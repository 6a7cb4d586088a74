// "Broadcast": a push message from a tour administrator to every device registered on the tour.
import { Megaphone } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { toast } from '../../foundation/ui/toaster';
import { invokeSendPush } from '../share/sharingWiring';
import { BROADCAST_LIMIT, broadcastOutcome, broadcastRequest } from './broadcastRequest';

export interface BroadcastButtonProps {
  tourId: string | null | undefined;
  tourName?: string | null;
  venueName?: string | null;
  venueId?: string | null;
  venueDate?: string | null;
  userPermission: string | null | undefined;
  compact?: boolean;
}

export function BroadcastButton({ tourId, tourName, venueName, venueId, venueDate, userPermission, compact = false }: BroadcastButtonProps) {
  const [open, setOpen] = useState(false);
  const [message, setMessage] = useState('');
  const [sending, setSending] = useState(false);
  if (userPermission !== 'admin' || !tourId) return null;

  const send = async () => {
    setSending(true);
    try {
      const answer = await invokeSendPush(broadcastRequest({ tourId, tourName, venueName, venueId, venueDate }, message));
      const outcome = broadcastOutcome(answer);
      if (outcome.kind === 'info') {
        toast.info(outcome.text);
      } else {
        toast.success(outcome.text);
        setOpen(false);
      }
    } catch (error) {
      console.error('[broadcast] failed', error);
      toast.error(error instanceof Error && error.message ? error.message : 'Failed to send broadcast');
    } finally {
      setSending(false);
    }
  };

  return (
    <>
      <Button variant="secondary" size="sm" title="Broadcast a message to everyone on the tour" aria-label={compact ? 'Broadcast' : undefined} onClick={() => {
        setMessage('');
        setOpen(true);
      }}>
        <Megaphone className="h-4 w-4" aria-hidden="true" />
        {compact ? null : 'Broadcast'}
      </Button>
      <Dialog open={open} onOpenChange={(next) => !sending && setOpen(next)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Broadcast to the tour</DialogTitle>
            <DialogDescription>Every crew member on the tour with the app installed will get a push notification. You won't get one yourself.</DialogDescription>
          </DialogHeader>
          <textarea
            aria-label="Broadcast message"
            rows={3}
            maxLength={BROADCAST_LIMIT}
            placeholder="E.g. Sound check moved back 30 mins"
            className="w-full rounded-lg border border-border bg-surface-raised px-3 py-2 text-sm text-foreground placeholder:text-muted-foreground"
            value={message}
            onChange={(e) => setMessage(e.target.value.slice(0, BROADCAST_LIMIT))}
          />
          <p className="text-xs text-muted-foreground">
            {message.length}/{BROADCAST_LIMIT} characters
          </p>
          <DialogFooter>
            <Button variant="secondary" disabled={sending} onClick={() => setOpen(false)}>
              Cancel
            </Button>
            <Button disabled={sending} onClick={() => void send()}>
              Send broadcast
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
