// "Share day sheet": read-only links of one or more days for people without an account, made and revoked by
// the backend; a new link's address is shown once.
import { Trash2, CalendarDays } from 'lucide-react';
import { useEffect, useState } from 'react';
import { parseLocalDate } from '../../app/dateUtils';
import { Button } from '../../app/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '../../app/ui/dialog';
import { ShareErrorBox, SharePasswordField, ShareStateBadges, ShownOnceLink, sharePasswordTooShort } from './ShareLinkParts';
import {
  allSectionsTicked,
  callShareFunction,
  createRequest,
  EXPIRY_CHOICES,
  generateHint,
  SHARE_SECTIONS,
  shareEntryLines,
  type ExpiryChoice,
  type ShareEntry,
  type ShareRequest,
  type ShareOptions,
} from './shareRequest';
import { shareCallSettings } from './sharingWiring';
import { useShareLinks } from './useShareLinks';

export interface ShareDay {
  id: string;
  date?: string | null;
  name?: string | null;
}

export interface ShareDaySheetDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  tourId: string;
  venueId: string;
  venue: ShareDay | null;
  tourVenues: readonly ShareDay[];
}

function dateText(date: string | null | undefined, options: Intl.DateTimeFormatOptions): string {
  const parsed = date ? parseLocalDate(date) : undefined;
  return parsed && !Number.isNaN(parsed.getTime()) ? parsed.toLocaleDateString('en-GB', options) : '';
}

export function ShareDaySheetDialog({ open, onOpenChange, tourId, venueId, venue, tourVenues }: ShareDaySheetDialogProps) {
  const [dayIds, setDayIds] = useState<string[]>([venueId]);
  const [choosingDays, setChoosingDays] = useState(false);
  const [expiresIn, setExpiresIn] = useState<ExpiryChoice>('30d');
  const [password, setPassword] = useState('');
  const [options, setOptions] = useState<ShareOptions>(allSectionsTicked);
  const [locked, setLocked] = useState(false);
  const { url, setUrl, working, error, setError, shares, restart, generate, revoke } = useShareLinks<ShareEntry, ShareRequest>({
    call: (request) => callShareFunction(request, shareCallSettings),
    listRequest: { action: 'list', tour_id: tourId, venue_id: venueId },
    revokeRequest: (shareId) => ({ action: 'revoke', share_id: shareId }),
  });

  useEffect(() => {
    if (!open) return;
    setDayIds([venueId]);
    setChoosingDays(false);
    setExpiresIn('30d');
    setPassword('');
    setOptions(allSectionsTicked());
    setLocked(false);
    restart();
    // The list is read again whenever the dialog opens on a day.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, tourId, venueId]);

  const sortedDays = [...tourVenues].sort((a, b) => String(a.date ?? '').localeCompare(String(b.date ?? '')));
  const hint = generateHint(options, dayIds.length);


  const oneDay = sortedDays.find((day) => day.id === dayIds[0]);
  const daysSummary =
    dayIds.length === 0
      ? 'No days selected'
      : dayIds.length === 1 && oneDay
        ? dateText(oneDay.date, { weekday: 'short', day: 'numeric', month: 'short' }) + ' · ' + (oneDay.name || '(unnamed)')
        : `${dayIds.length} days selected`;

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
      <DialogContent className="max-h-[90vh] max-w-xl overflow-y-auto">
        <DialogHeader>
          <DialogTitle>Share day sheet</DialogTitle>
          <DialogDescription>
            {(venue?.name || 'this day sheet') + (venue?.date ? ' · ' + dateText(venue.date, { day: 'numeric', month: 'short', year: 'numeric' }) : '')}
          </DialogDescription>
        </DialogHeader>

        <ShareErrorBox error={error} onDismiss={() => setError(null)} />

        {url ? (
          <ShownOnceLink url={url} onOpen={(address) => window.open(address, '_blank', 'noopener')} onAnother={() => setUrl(null)} onError={setError} />
        ) : (
          <div className="space-y-4">
            {sortedDays.length > 1 ? (
              <div className="space-y-2">
                <div className="flex items-center justify-between gap-2">
                  <div>
                    <p className="text-sm font-medium text-foreground">Days included</p>
                    <p className="text-xs text-muted-foreground">{daysSummary}</p>
                  </div>
                  <Button size="sm" variant="ghost" onClick={() => setChoosingDays((shown) => !shown)}>
                    {choosingDays ? 'Done' : dayIds.length > 1 ? 'Edit' : 'Add more days'}
                  </Button>
                </div>
                {choosingDays ? (
                  <div className="max-h-48 space-y-1 overflow-y-auto rounded-lg border border-border p-2">
                    {sortedDays.map((day) => (
                      <label key={day.id} className="flex items-center gap-2 text-sm text-foreground">
                        <input type="checkbox" checked={dayIds.includes(day.id)} onChange={() => setDayIds((ids) => (ids.includes(day.id) ? ids.filter((id) => id !== day.id) : [...ids, day.id]))} />
                        {dateText(day.date, { weekday: 'short', day: 'numeric', month: 'short' })} · {day.name || '(unnamed)'}
                      </label>
                    ))}
                  </div>
                ) : null}
              </div>
            ) : null}

            <label className="block space-y-1 text-sm font-medium text-foreground">
              Expires
              <select aria-label="Expires" className="block h-9 w-full rounded-lg border border-border bg-surface-raised px-2 text-sm text-foreground" value={expiresIn} onChange={(e) => setExpiresIn(e.target.value as ExpiryChoice)}>
                {EXPIRY_CHOICES.map((choice) => (
                  <option key={choice.value} value={choice.value}>
                    {choice.label}
                  </option>
                ))}
              </select>
            </label>

            <SharePasswordField value={password} onChange={setPassword} />

            <fieldset className="space-y-2">
              <legend className="text-sm font-medium text-foreground">Include in the shared view</legend>
              {SHARE_SECTIONS.map((section) => (
                <label key={section.key} className="flex items-start gap-2 text-sm text-foreground">
                  <input type="checkbox" className="mt-1" checked={options[section.key]} onChange={() => setOptions((current) => ({ ...current, [section.key]: !current[section.key] }))} />
                  <span>
                    {section.label}
                    <span className="block text-xs text-muted-foreground">{section.help}</span>
                  </span>
                </label>
              ))}
            </fieldset>

            <label className="flex items-start gap-2 text-sm text-foreground">
              <input type="checkbox" className="mt-1" checked={locked} onChange={() => setLocked((value) => !value)} />
              <span>
                Lock to today's version
                <span className="block text-xs text-muted-foreground">Recipients see the day sheet exactly as it is now. Future changes won't appear in the link.</span>
              </span>
            </label>

            <div className="space-y-1">
              <Button disabled={!!hint || working || sharePasswordTooShort(password)} onClick={() => void generate(createRequest({ tourId, dayIds, options, password, locked, expiresIn }))}>
                {working ? ' Generating...' : 'Generate share link' + (dayIds.length > 1 ? ` (${dayIds.length} days)` : '')}
              </Button>
              {hint ? <p className="text-xs text-muted-foreground">{hint}</p> : null}
            </div>
          </div>
        )}

        <div className="space-y-2 border-t border-border pt-3">
          <p className="text-sm font-medium text-foreground">Active shares for this show</p>
          {shares.length === 0 ? (
            <p className="text-sm text-muted-foreground">No active shares yet.</p>
          ) : (
            <ul className="space-y-2">
              {shares.map((entry) => {
                const lines = shareEntryLines(entry);
                return (
                  <li key={entry.id} data-testid="active-share" className="flex items-start justify-between gap-2 rounded-lg border border-border p-2 text-sm text-foreground">
                    <div className="space-y-0.5">
                      <div className="flex flex-wrap items-center gap-2">
                        <span className="font-medium">{lines.sections}</span>
                        {(entry.day_count ?? 1) > 1 ? (
                          <span title="Covers multiple days" className="inline-flex items-center gap-1 text-xs text-muted-foreground">
                            <CalendarDays className="h-3 w-3" /> {entry.day_count} days
                          </span>
                        ) : null}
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
