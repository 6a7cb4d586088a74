// "Share day sheet": read-only links of one or more days for people without an account, made and revoked by
// the backend; a new link's address is shown once. The dialog is the share-link dialog with the day sheet's
// own choices: the days and the sections.
import { CalendarDays } from 'lucide-react';
import { useEffect, useState } from 'react';
import { parseLocalDate } from '../../foundation/dateUtils';
import { Button } from '../../foundation/ui/button';
import { ShareLinkDialog, type ShareLinkKind } from './ShareLinkDialog';
import {
  allSectionsTicked,
  callShareFunction,
  createRequest,
  generateHint,
  SHARE_SECTIONS,
  shareEntryLines,
  type ShareEntry,
  type ShareRequest,
  type ShareOptions,
} from './shareRequest';
import { shareCallSettings } from './sharingWiring';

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
  const [options, setOptions] = useState<ShareOptions>(allSectionsTicked);
  const kind: ShareLinkKind<ShareEntry, ShareRequest> = {
    call: (request) => callShareFunction(request, shareCallSettings),
    listRequest: { action: 'list', tour_id: tourId, venue_id: venueId },
    revokeRequest: (shareId) => ({ action: 'revoke', share_id: shareId }),
    sharedThing: 'day sheet',
    activeTitle: 'Active shares for this show',
    entryTestId: 'active-share',
    entryHeading: (entry) => (
      <>
        <span className="font-medium">{shareEntryLines(entry).sections}</span>
        {(entry.day_count ?? 1) > 1 ? (
          <span title="Covers multiple days" className="inline-flex items-center gap-1 text-xs text-muted-foreground">
            <CalendarDays className="h-3 w-3" /> {entry.day_count} days
          </span>
        ) : null}
      </>
    ),
    openLink: (address) => window.open(address, '_blank', 'noopener'),
  };

  useEffect(() => {
    if (!open) return;
    setDayIds([venueId]);
    setChoosingDays(false);
    setOptions(allSectionsTicked());
    // The day sheet's choices start afresh whenever the dialog opens on a day.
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
    <ShareLinkDialog
      open={open}
      onOpenChange={onOpenChange}
      kind={kind}
      title="Share day sheet"
      description={(venue?.name || 'this day sheet') + (venue?.date ? ' · ' + dateText(venue.date, { day: 'numeric', month: 'short', year: 'numeric' }) : '')}
      restartOn={[tourId, venueId]}
      expirySelectClass="block h-9 w-full rounded-lg border border-border bg-surface-raised px-2 text-sm text-foreground"
      leadingFields={
        sortedDays.length > 1 ? (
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
        ) : null
      }
      optionFields={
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
      }
      hint={hint}
      ready={!hint}
      generateLabel={'Generate share link' + (dayIds.length > 1 ? ` (${dayIds.length} days)` : '')}
      createRequest={(common) => createRequest({ tourId, dayIds, options, ...common })}
    />
  );
}
