// "Subscribe to your tour calendar": a fresh private feed link each time it opens, and a way to end
// every link handed out before (a new one is shown in their place).
import { Check, Copy } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Spinner } from '../../foundation/ui/spinner';
import { feedLinks } from './calendarExport';

export interface CalendarSubscribeDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  requestFeedToken(): Promise<string>;
  revokeFeedTokens(): Promise<void>;
  productSiteUrl: string;
  openExternal(url: string): void;
}

export function CalendarSubscribeDialog({ open, onOpenChange, requestFeedToken, revokeFeedTokens, productSiteUrl, openExternal }: CalendarSubscribeDialogProps) {
  const [token, setToken] = useState<string | null>(null);
  const [error, setError] = useState('');
  const [copied, setCopied] = useState(false);
  const [revoking, setRevoking] = useState(false);
  const [revoked, setRevoked] = useState(false);
  const revokeAll = async () => {
    setRevoking(true);
    setError('');
    try {
      await revokeFeedTokens();
      setToken(null);
      setToken(await requestFeedToken());
      setRevoked(true);
    } catch (failure) {
      setError((failure instanceof Error && failure.message) || 'Failed to revoke feed links');
    } finally {
      setRevoking(false);
    }
  };
  useEffect(() => {
    if (!open) return;
    let active = true;
    setToken(null);
    setError('');
    setRevoked(false);
    requestFeedToken().then(
      (value) => active && setToken(value),
      (failure: unknown) => active && setError((failure instanceof Error && failure.message) || 'Failed to load subscribe link'),
    );
    return () => {
      active = false;
    };
  }, [open, requestFeedToken]);
  const links = token ? feedLinks(productSiteUrl, token) : null;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Subscribe to your tour calendar</DialogTitle>
          <DialogDescription>
            Add your tour dates to Apple Calendar, Google Calendar, or Outlook. The feed updates automatically when you make changes in Tourvane.
          </DialogDescription>
        </DialogHeader>
        {error ? <p className="rounded-lg border border-red-500/40 bg-red-500/10 px-3 py-2 text-sm text-red-500">{error}</p> : null}
        {!error && !links ? (
          <p className="flex items-center gap-2 text-sm text-muted-foreground">
            <Spinner className="h-4 w-4" /> Generating your link…
          </p>
        ) : null}
        {links ? (
          <div className="space-y-4 text-sm text-foreground">
            <div className="space-y-1.5">
              <span className="font-medium">Calendar feed URL</span>
              <div className="flex gap-2">
                <Input readOnly aria-label="Calendar feed URL" value={links.link} onFocus={(e) => e.target.select()} />
                <Button
                  type="button"
                  variant="secondary"
                  aria-label="Copy link"
                  onClick={() => {
                    void navigator.clipboard?.writeText(links.link);
                    setCopied(true);
                    window.setTimeout(() => setCopied(false), 2000);
                  }}
                >
                  {copied ? <Check className="h-4 w-4" /> : <Copy className="h-4 w-4" />}
                </Button>
              </div>
            </div>
            <div className="space-y-1">
              <p className="font-medium">How to subscribe:</p>
              <p>
                <strong>Apple Calendar:</strong>{' '}
                <a
                  href={links.appLink}
                  className="text-primary underline"
                  onClick={(event) => {
                    event.preventDefault();
                    openExternal(links.appLink);
                  }}
                >
                  click here
                </a>
                , or File → New Calendar Subscription, paste the URL.
              </p>
              <p>
                <strong>Google Calendar:</strong> Other calendars → + → From URL, paste the URL.
              </p>
              <p>
                <strong>Outlook:</strong> Add calendar → Subscribe from web, paste the URL.
              </p>
            </div>
            <p className="text-muted-foreground">Keep this link private — anyone with it can see your tour dates.</p>
            <div className="flex flex-wrap items-center gap-3 border-t border-border pt-3">
              <Button type="button" variant="secondary" disabled={revoking} onClick={() => void revokeAll()}>
                {revoking ? 'Revoking…' : 'Revoke all feed links'}
              </Button>
              <p className="text-xs text-muted-foreground">
                {revoked
                  ? 'Every earlier link has stopped working. The link above is new.'
                  : 'Stops every link you were given before, in every calendar app. Changing your password or signing out everywhere does the same.'}
              </p>
            </div>
          </div>
        ) : null}
      </DialogContent>
    </Dialog>
  );
}
