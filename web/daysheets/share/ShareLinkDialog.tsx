// The share-link dialog of every kind of link (day sheets, budgets): read-only links for people without an
// account, made and revoked by the backend, a new link's address shown once. The dialog holds what every kind
// asks the same way (expiry, password, lock, the list of active links with revoke); a kind adds its own
// choices, its request and how an active link is named.
import { Trash2 } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { ShareErrorBox, SharePasswordField, ShareStateBadges, ShownOnceLink, sharePasswordTooShort } from './ShareLinkParts';
import { EXPIRY_CHOICES, shareUseLines, type ExpiryChoice } from './shareRequest';
import { useShareLinks } from './useShareLinks';

/** What every kind's "create" request carries besides its own choices. */
export interface ShareLinkCommonChoice {
  password: string;
  locked: boolean;
  expiresIn: ExpiryChoice;
}

export interface ShareLinkEntryBase {
  id: string;
  is_locked: boolean;
  has_password: boolean;
  expires_at: string | null;
  view_count: number;
  last_viewed_at: string | null;
}

export interface ShareLinkKind<Entry extends ShareLinkEntryBase, Request> {
  /** The backend function that lists, creates and revokes this kind's links. */
  call: <T>(request: Request) => Promise<T>;
  listRequest: Request;
  revokeRequest: (shareId: string) => Request;
  /** What the link shows, in "Recipients see the … exactly as it is now." */
  sharedThing: string;
  activeTitle: string;
  entryTestId: string;
  /** The heading of an active link. */
  entryHeading: (entry: Entry) => ReactNode;
  openLink: (url: string) => void;
}

export interface ShareLinkDialogProps<Entry extends ShareLinkEntryBase, Request> {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  kind: ShareLinkKind<Entry, Request>;
  title: string;
  description: ReactNode;
  testId?: string;
  /** Read again and started afresh whenever one of these changes while open. */
  restartOn: readonly unknown[];
  /** The kind's own choices: before the expiry, and after the password. */
  leadingFields?: ReactNode;
  optionFields: ReactNode;
  expirySelectClass: string;
  /** Why generating is not possible now (shown under the button), or null. */
  hint?: string | null;
  /** Whether the kind's own choices are complete. */
  ready: boolean;
  generateLabel: string;
  createRequest: (common: ShareLinkCommonChoice) => Request;
}

export function ShareLinkDialog<Entry extends ShareLinkEntryBase, Request>(props: ShareLinkDialogProps<Entry, Request>) {
  const { open, onOpenChange, kind } = props;
  const [expiresIn, setExpiresIn] = useState<ExpiryChoice>('30d');
  const [password, setPassword] = useState('');
  const [locked, setLocked] = useState(false);
  const { url, setUrl, working, error, setError, shares, restart, generate, revoke } = useShareLinks<Entry, Request>(kind);

  useEffect(() => {
    if (!open) return;
    setExpiresIn('30d');
    setPassword('');
    setLocked(false);
    restart();
    // The form starts afresh and the list is read again each time the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, ...props.restartOn]);

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) {
          setUrl(null);
          setPassword('');
        }
        onOpenChange(next);
      }}
    >
      <DialogContent className="max-h-[90vh] max-w-xl overflow-y-auto" data-testid={props.testId}>
        <DialogHeader>
          <DialogTitle>{props.title}</DialogTitle>
          <DialogDescription>{props.description}</DialogDescription>
        </DialogHeader>

        <ShareErrorBox error={error} onDismiss={() => setError(null)} />

        {url ? (
          <ShownOnceLink url={url} onOpen={kind.openLink} onAnother={() => setUrl(null)} onError={setError} />
        ) : (
          <div className="space-y-4">
            {props.leadingFields}

            <label className="block space-y-1 text-sm font-medium text-foreground">
              Expires
              <select aria-label="Expires" className={props.expirySelectClass} value={expiresIn} onChange={(e) => setExpiresIn(e.target.value as ExpiryChoice)}>
                {EXPIRY_CHOICES.map((choice) => (
                  <option key={choice.value} value={choice.value}>
                    {choice.label}
                  </option>
                ))}
              </select>
            </label>

            <SharePasswordField value={password} onChange={setPassword} />

            {props.optionFields}

            <label className="flex items-start gap-2 text-sm text-foreground">
              <input type="checkbox" className="mt-1" checked={locked} onChange={() => setLocked((value) => !value)} />
              <span>
                Lock to today's version
                <span className="block text-xs text-muted-foreground">Recipients see the {kind.sharedThing} exactly as it is now. Future changes won't appear in the link.</span>
              </span>
            </label>

            <div className="space-y-1">
              <Button disabled={!props.ready || working || sharePasswordTooShort(password)} onClick={() => void generate(props.createRequest({ password, locked, expiresIn }))}>
                {working ? ' Generating...' : props.generateLabel}
              </Button>
              {props.hint ? <p className="text-xs text-muted-foreground">{props.hint}</p> : null}
            </div>
          </div>
        )}

        <div className="space-y-2 border-t border-border pt-3">
          <p className="text-sm font-medium text-foreground">{kind.activeTitle}</p>
          {shares.length === 0 ? (
            <p className="text-sm text-muted-foreground">No active shares yet.</p>
          ) : (
            <ul className="space-y-2">
              {shares.map((entry) => {
                const lines = shareUseLines(entry);
                return (
                  <li key={entry.id} data-testid={kind.entryTestId} className="flex items-start justify-between gap-2 rounded-lg border border-border p-2 text-sm text-foreground">
                    <div className="space-y-0.5">
                      <div className="flex flex-wrap items-center gap-2">
                        {kind.entryHeading(entry)}
                        <ShareStateBadges locked={entry.is_locked} password={entry.has_password} />
                      </div>
                      <p className="text-xs text-muted-foreground">{lines.expiry}</p>
                      <p className="text-xs text-muted-foreground">{lines.lastViewed}</p>
                    </div>
                    <Button size="sm" variant="ghost" title="Revoke this share" aria-label="Revoke this share" onClick={() => void revoke(entry)}>
                      <Trash2 className="h-4 w-4" />
                    </Button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
