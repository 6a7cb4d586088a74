// Pieces every share-link dialog shows the same way (day sheets, budgets): the dismissible error box, the
// password field, the new link's address shown once with copy and open, and the locked / password badges
// of an active link.
import { Check, Copy, ExternalLink, KeyRound, Lock } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';

export const shareErrorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function ShareErrorBox({ error, onDismiss }: { error: string | null; onDismiss: () => void }) {
  if (!error) return null;
  return (
    <div role="alert" className="flex items-start justify-between gap-2 rounded-lg border border-destructive/40 bg-destructive/10 p-3 text-sm text-foreground">
      <span>{error}</span>
      <button type="button" className="text-xs underline" onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}

/** The shortest password a link may have; the server refuses shorter ones. */
export const SHARE_PASSWORD_MIN_LENGTH = 8;

/** Whether the typed password is too short to send (blank means no password and is fine). */
export function sharePasswordTooShort(password: string): boolean {
  const length = [...password.trim()].length;
  return length > 0 && length < SHARE_PASSWORD_MIN_LENGTH;
}

export function SharePasswordField({ value, onChange }: { value: string; onChange: (password: string) => void }) {
  const tooShort = sharePasswordTooShort(value);
  return (
    <label className="block space-y-1 text-sm font-medium text-foreground">
      Password (optional)
      <Input type="password" aria-label="Password (optional)" maxLength={64} placeholder="Leave blank for no password" value={value} onChange={(e) => onChange(e.target.value)} />
      <span className={'block text-xs font-normal ' + (tooShort ? 'text-destructive' : 'text-muted-foreground')}>
        At least {SHARE_PASSWORD_MIN_LENGTH} characters. If set, the recipient's browser will prompt them for the password.
      </span>
    </label>
  );
}

export interface ShownOnceLinkProps {
  url: string;
  onOpen: (url: string) => void;
  onAnother: () => void;
  onError: (message: string) => void;
}

/** The address of a link just made: it is never shown again once the dialog moves on. */
export function ShownOnceLink({ url, onOpen, onAnother, onError }: ShownOnceLinkProps) {
  const [copied, setCopied] = useState(false);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(url);
      setCopied(true);
      setTimeout(() => setCopied(false), 2500);
    } catch (failure) {
      onError('Copy failed: ' + shareErrorText(failure));
    }
  };
  return (
    <div className="space-y-3">
      <Input readOnly aria-label="Share link" value={url} onFocus={(e) => e.target.select()} />
      <p className="text-sm text-muted-foreground">
        Share link created. Copy it now — for security, this URL is shown <strong className="text-foreground">once only</strong>.
      </p>
      <div className="flex flex-wrap gap-2">
        <Button size="sm" onClick={() => void copy()}>
          {copied ? <Check className="h-4 w-4" /> : <Copy className="h-4 w-4" />}
          {copied ? ' Copied' : 'Copy'}
        </Button>
        <Button size="sm" variant="secondary" onClick={() => onOpen(url)}>
          <ExternalLink className="h-4 w-4" /> Open in new tab
        </Button>
        <Button size="sm" variant="ghost" onClick={onAnother}>
          Create another
        </Button>
      </div>
    </div>
  );
}

export function ShareStateBadges({ locked, password }: { locked: boolean; password: boolean }) {
  return (
    <>
      {locked ? (
        <span title="Locked snapshot" className="inline-flex items-center gap-1 text-xs text-muted-foreground">
          <Lock className="h-3 w-3" /> locked
        </span>
      ) : null}
      {password ? (
        <span title="Password protected" className="inline-flex items-center gap-1 text-xs text-muted-foreground">
          <KeyRound className="h-3 w-3" /> password
        </span>
      ) : null}
    </>
  );
}
