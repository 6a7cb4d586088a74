// One booking on the Bookings tab: its sign, title, status, copy state, details and the actions it offers.
import { Bus, Car, FileText, Hotel, Pencil, Plane, RefreshCw, Ship, TrainFront, Trash2, type LucideIcon } from 'lucide-react';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { useViewableAddress } from '../../documents/storedFiles';
import { bookingDetails, bookingTitle } from './bookingDisplay';
import { passengersOf, statusLabel, type AdvanceBooking } from './bookingRecord';

const TRANSPORT_SIGNS: Readonly<Record<string, LucideIcon>> = { train: TrainFront, bus: Bus, ferry: Ship };

export function bookingSign(booking: AdvanceBooking): LucideIcon {
  if (booking.booking_type === 'flight') return Plane;
  if (booking.booking_type === 'hotel') return Hotel;
  return (booking.transport_type && TRANSPORT_SIGNS[booking.transport_type]) || Car;
}

const STATUS_CLASSES: Record<string, string> = {
  confirmed: 'bg-success/15 text-success',
  pending: 'bg-amber-500/15 text-amber-700 dark:text-amber-300',
  cancelled: 'bg-destructive/15 text-destructive',
};

interface Props {
  booking: AdvanceBooking;
  canEdit: boolean;
  onView: () => void;
  onSync: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

export function BookingCard({ booking, canEdit, onView, onSync, onEdit, onDelete }: Props) {
  const Sign = bookingSign(booking);
  const title = bookingTitle(booking);
  const status = booking.status || 'confirmed';
  const details = bookingDetails(booking);
  const names = passengersOf(booking).map((p) => p.name);
  return (
    <article className="flex gap-3 rounded-xl border border-border bg-surface p-3" aria-label={title} data-testid="booking-card">
      <span className="mt-0.5 flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary" data-sign={Sign.displayName}>
        <Sign className="h-5 w-5" aria-hidden />
      </span>
      <div className="flex min-w-0 flex-1 flex-col gap-1 text-sm">
        <div className="flex flex-wrap items-center gap-2">
          <span className="font-semibold">{title}</span>
          <span className={cn('rounded-full px-2 py-0.5 text-xs font-medium', STATUS_CLASSES[status] ?? 'bg-muted text-muted-foreground')}>{statusLabel(status)}</span>
          {booking.sync_status === 'synced' && <span className="rounded-full bg-primary/15 px-2 py-0.5 text-xs font-medium text-primary">Synced</span>}
          {booking.sync_status === 'out_of_sync' && (
            <span className="rounded-full bg-amber-500/15 px-2 py-0.5 text-xs font-medium text-amber-700 dark:text-amber-300">Out of Sync</span>
          )}
        </div>
        {details && <span className="text-muted-foreground">{details}</span>}
        {booking.booking_type === 'flight' && booking.baggage_allowance && <span className="text-muted-foreground">{'Baggage: ' + booking.baggage_allowance}</span>}
        {booking.booking_reference && <span className="text-muted-foreground">{'Ref: ' + booking.booking_reference}</span>}
        {names.length > 0 && <span>{names.join(', ')}</span>}
        {booking.notes && <span className="whitespace-pre-wrap text-muted-foreground">{booking.notes}</span>}
      </div>
      <div className="flex shrink-0 flex-col items-end gap-1 sm:flex-row sm:items-start">
        {booking.file_url && (
          <Button size="icon" variant="ghost" onClick={onView} aria-label="View source document" title="View source document">
            <FileText className="h-4 w-4" aria-hidden />
          </Button>
        )}
        {canEdit && booking.sync_status !== 'synced' && (
          <Button size="sm" variant="secondary" onClick={onSync}>
            <RefreshCw className="h-4 w-4" aria-hidden /> Sync to Tourvane
          </Button>
        )}
        {canEdit && (
          <>
            <Button size="icon" variant="ghost" onClick={onEdit} aria-label="Edit booking" title="Edit">
              <Pencil className="h-4 w-4" aria-hidden />
            </Button>
            <Button size="icon" variant="ghost" onClick={onDelete} aria-label="Delete booking" title="Delete">
              <Trash2 className="h-4 w-4 text-destructive" aria-hidden />
            </Button>
          </>
        )}
      </div>
    </article>
  );
}

/** The confirmation over the whole window: a PDF in an inline frame, anything else as a picture. */
export function SourceDocumentViewer({ url, onClose }: { url: string; onClose: () => void }) {
  const isPdf = url.includes('.pdf');
  const framed = useViewableAddress(isPdf ? url : null);
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/85 p-6" onClick={onClose} role="dialog" aria-label="Source document">
      <button type="button" className="absolute right-4 top-3 text-3xl text-white" aria-label="Close" onClick={onClose}>
        ×
      </button>
      <div className="h-full w-full max-w-5xl" onClick={(event) => event.stopPropagation()}>
        {isPdf ? (
          framed && <iframe src={framed} title="Source document" className="h-full w-full rounded-lg bg-white" />
        ) : (
          <img src={url} alt="Source document" className="mx-auto max-h-full max-w-full rounded-lg object-contain" />
        )}
      </div>
    </div>
  );
}
