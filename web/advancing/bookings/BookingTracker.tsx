// The Bookings tab of the Advance page: the tour's flights, transport and hotels grouped by date, read from
// dropped confirmations, edited, copied into the day sheets and exported.
import { useQueryClient } from '@tanstack/react-query';
import { ChevronDown, ChevronRight, Plus } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { cn } from '../../foundation/ui/cn';
import { BookingCard, SourceDocumentViewer } from './BookingCard';
import { BookingDocumentDropzone } from './BookingDocumentDropzone';
import { BookingExportMenu } from './BookingExportMenu';
import { BookingForm, type BookingDraft } from './BookingForm';
import { BookingSyncDialog } from './BookingSyncDialog';
import { BOOKING_FILTERS, filterBookings, fullDate, groupBookingsByDate, type BookingFilter } from './bookingDisplay';
import { EXTRACTED_TEXT, type ExtractedBooking } from './bookingExtraction';
import { temporaryBookingId, type AdvanceBooking, type BookingTourDate } from './bookingRecord';
import { syncBookingToTourvane, syncFailedText, syncedText } from './bookingSync';
import { BOOKINGS_POLL_MS, bookingStore, bookingsKey, readingPorts, syncPorts, useBookings, useTourDates } from './bookingsData';
import { toast } from '../../foundation/ui/toaster';

const NOTICE_MS = 3_000;

interface Props {
  tourId: string;
  tourName?: string | null;
  artistName?: string | null;
  canEdit: boolean;
}

export function BookingTracker({ tourId, tourName, artistName, canEdit }: Props) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [importing, setImporting] = useState(false);
  const bookings = useBookings(tourId, importing);
  const dates: readonly BookingTourDate[] = useTourDates(tourId).data ?? [];
  const [filter, setFilter] = useState<BookingFilter>('all');
  const [editing, setEditing] = useState<AdvanceBooking | 'new' | null>(null);
  const [syncing, setSyncing] = useState<AdvanceBooking | null>(null);
  const [viewing, setViewing] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const timers = useRef<{ notice?: ReturnType<typeof setTimeout>; resume?: ReturnType<typeof setTimeout> }>({});
  useEffect(() => {
    const pending = timers.current;
    return () => {
      clearTimeout(pending.notice);
      clearTimeout(pending.resume);
    };
  }, []);

  const key = bookingsKey(tourId);
  const list = bookings.data ?? [];
  const shown = filterBookings(list, filter);
  const groups = groupBookingsByDate(shown);
  const refresh = () => queryClient.invalidateQueries({ queryKey: key });
  const setList = (change: (list: AdvanceBooking[]) => AdvanceBooking[]) => queryClient.setQueryData<AdvanceBooking[]>(key, (current) => change(current ?? []));

  function showNotice(text: string) {
    clearTimeout(timers.current.notice);
    setNotice(text);
    timers.current.notice = setTimeout(() => setNotice(null), NOTICE_MS);
  }

  async function importBookings(found: ExtractedBooking[]) {
    clearTimeout(timers.current.resume);
    setImporting(true);
    const temporary = found.map((booking) => ({ ...booking, id: temporaryBookingId(), tour_id: tourId, ai_parsed: true, status: 'confirmed' }) as AdvanceBooking);
    setList((current) => [...current, ...temporary]);
    showNotice(EXTRACTED_TEXT);
    await Promise.all(
      temporary.map(async ({ id, ...fields }) => {
        try {
          const created = await bookingStore.create(fields);
          setList((current) => current.map((booking) => (booking.id === id ? created : booking)));
        } catch (error) {
          console.error('[bookings] an extracted booking was not created:', error instanceof Error ? error.message : String(error));
          setList((current) => current.filter((booking) => booking.id !== id));
        }
      }),
    );
    timers.current.resume = setTimeout(() => {
      setImporting(false);
      void refresh();
    }, BOOKINGS_POLL_MS);
  }

  async function save(draft: BookingDraft) {
    if (editing && editing !== 'new') await bookingStore.update(editing.id, draft);
    else await bookingStore.create({ ...draft, tour_id: tourId, passengers: draft.passengers ?? [] });
    await refresh();
  }

  async function remove(booking: AdvanceBooking) {
    const ok = await confirm({ title: 'Delete Booking', message: 'Delete this booking? This cannot be undone.', confirmText: 'Delete', cancelText: 'Cancel', destructive: true });
    if (!ok) return;
    await bookingStore.delete(booking.id);
    setList((current) => current.filter((b) => b.id !== booking.id));
  }

  async function sync(booking: AdvanceBooking, chosen: string[]) {
    try {
      const written = await syncBookingToTourvane(booking, chosen, dates, syncPorts());
      await refresh();
      setSyncing(null);
      showNotice(syncedText(written));
    } catch (error) {
      toast.error(syncFailedText(error instanceof Error ? error.message : String(error)));
    }
  }

  const toggleGroup = (groupKey: string) =>
    setCollapsed((current) => {
      const next = new Set(current);
      if (next.has(groupKey)) next.delete(groupKey);
      else next.add(groupKey);
      return next;
    });

  return (
    <section className="flex flex-col gap-4" aria-label="Bookings">
      {canEdit && <BookingDocumentDropzone ports={readingPorts} onRead={(found) => void importBookings(found)} />}
      <div className="flex flex-wrap items-center gap-2">
        <div className="flex gap-1 rounded-lg border border-border p-1" role="group" aria-label="Show">
          {BOOKING_FILTERS.map((option) => (
            <button
              key={option.key}
              type="button"
              aria-pressed={filter === option.key}
              onClick={() => setFilter(option.key)}
              className={cn('rounded-md px-3 py-1 text-sm text-foreground', filter === option.key ? 'bg-primary text-primary-foreground' : 'hover:bg-surface-raised')}
            >
              {option.label}
            </button>
          ))}
        </div>
        <span className="flex-1" />
        <BookingExportMenu bookings={shown} names={{ artistName, tourName }} />
        {canEdit && (
          <Button size="sm" onClick={() => setEditing('new')}>
            <Plus className="h-4 w-4" aria-hidden /> Add Booking
          </Button>
        )}
      </div>
      {groups.length === 0 ? (
        <Card className="flex flex-col items-center gap-1 p-8 text-center">
          <span className="font-medium">No bookings yet</span>
          <span className="text-sm text-muted-foreground">Add bookings manually or drop a confirmation document above</span>
        </Card>
      ) : (
        groups.map((group) => {
          const groupKey = group.date ?? 'none';
          const open = !collapsed.has(groupKey);
          const heading = group.date ? fullDate(group.date) : 'No Date Assigned';
          return (
            <section key={groupKey} className="flex flex-col gap-2" aria-label={heading}>
              <button type="button" onClick={() => toggleGroup(groupKey)} aria-expanded={open} className="flex items-center gap-2 text-left text-sm font-semibold">
                {open ? <ChevronDown className="h-4 w-4" aria-hidden /> : <ChevronRight className="h-4 w-4" aria-hidden />}
                <span>{heading}</span>
                <span className="rounded-full bg-surface-raised px-2 text-xs font-medium text-muted-foreground">{group.bookings.length}</span>
              </button>
              {open &&
                group.bookings.map((booking) => (
                  <BookingCard
                    key={booking.id}
                    booking={booking}
                    canEdit={canEdit}
                    onView={() => setViewing(booking.file_url ?? null)}
                    onSync={() => setSyncing(booking)}
                    onEdit={() => setEditing(booking)}
                    onDelete={() => void remove(booking)}
                  />
                ))}
            </section>
          );
        })
      )}
      {editing && <BookingForm booking={editing === 'new' ? null : editing} dates={dates} onSave={save} onClose={() => setEditing(null)} />}
      {syncing && <BookingSyncDialog booking={syncing} dates={dates} onSync={(chosen) => sync(syncing, chosen)} onClose={() => setSyncing(null)} />}
      {viewing && <SourceDocumentViewer url={viewing} onClose={() => setViewing(null)} />}
      {notice && (
        <div role="status" className="fixed bottom-6 left-1/2 z-50 -translate-x-1/2 rounded-xl bg-success px-4 py-2 text-sm font-medium text-white shadow-lg">
          {notice}
        </div>
      )}
    </section>
  );
}
