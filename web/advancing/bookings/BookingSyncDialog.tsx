// "Sync to Tourvane": choose the show dates a booking is copied to; the copy writes only the tour's dates and
// reports how many it wrote.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { formatBookingTime, weekdayDayMonth } from './bookingDisplay';
import { bookingDates, passengersOf, type AdvanceBooking, type BookingTourDate } from './bookingRecord';

/** The title the dialog shows: airline and number, the hotel, or the provider. */
function syncTitle(booking: AdvanceBooking): string {
  if (booking.booking_type === 'hotel') return booking.property_name ?? '';
  if (booking.booking_type === 'flight') return [booking.airline_name, booking.flight_number].filter(Boolean).join(' ');
  return booking.transport_provider || 'Transport';
}

/** The dates chosen at first: the booking's own, else the tour's first date. */
export function initialSyncChoice(booking: AdvanceBooking, dates: readonly BookingTourDate[]): string[] {
  const own = bookingDates(booking);
  if (own.length > 0) return own;
  return dates[0]?.date ? [dates[0].date] : [];
}

interface Props {
  booking: AdvanceBooking;
  dates: readonly BookingTourDate[];
  onSync: (chosen: string[]) => Promise<void>;
  onClose: () => void;
}

export function BookingSyncDialog({ booking, dates, onSync, onClose }: Props) {
  const [chosen, setChosen] = useState<string[]>(() => initialSyncChoice(booking, dates));
  const [running, setRunning] = useState(false);
  const toggle = (date: string) => setChosen((current) => (current.includes(date) ? current.filter((d) => d !== date) : [...current, date].sort()));
  const times = [formatBookingTime(booking.departure_time), formatBookingTime(booking.arrival_time)].filter(Boolean).join(' → ');
  async function run() {
    setRunning(true);
    try {
      await onSync(chosen);
    } finally {
      setRunning(false);
    }
  }
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Sync to Tourvane</DialogTitle>
          <DialogDescription>
            {'This will create a ' + (booking.booking_type === 'hotel' ? 'hotel entry' : 'travel entry') + ' in the Tourvane module for the selected date.'}
          </DialogDescription>
        </DialogHeader>
        <div className="rounded-lg border border-border bg-surface-raised p-3 text-sm">
          <p className="font-semibold">{syncTitle(booking)}</p>
          {booking.booking_type === 'flight' && times && <p className="text-muted-foreground">{times}</p>}
          {passengersOf(booking).length > 0 && <p>{passengersOf(booking).map((p) => p.name).join(', ')}</p>}
        </div>
        <fieldset className="flex flex-col gap-1.5">
          <legend className="mb-1 text-sm font-medium">{'Sync to date' + (chosen.length > 1 ? 's' : '')}</legend>
          <div className="flex max-h-60 flex-col gap-1 overflow-y-auto">
            {dates.map((day) =>
              day.date ? (
                <button
                  key={day.id}
                  type="button"
                  aria-pressed={chosen.includes(day.date)}
                  onClick={() => toggle(day.date ?? '')}
                  className={cn(
                    'rounded-lg border px-3 py-2 text-left text-sm text-foreground',
                    chosen.includes(day.date) ? 'border-primary bg-primary/15' : 'border-border hover:bg-surface-raised',
                  )}
                >
                  {weekdayDayMonth(day.date) + ' — ' + [day.name, day.city].filter(Boolean).join(', ')}
                </button>
              ) : null,
            )}
          </div>
        </fieldset>
        <DialogFooter>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void run()} disabled={running || chosen.length === 0}>
            Sync to Tourvane
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
