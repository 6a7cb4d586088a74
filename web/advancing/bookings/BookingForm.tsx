// The booking form: a new booking (" Add Booking") or an existing one (edit), filed under the tour's dates.
import { Plus, X } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { dayShortMonth } from './bookingDisplay';
import {
  BOOKING_STATUSES,
  BOOKING_TYPES,
  TRANSPORT_TYPES,
  bookingDates,
  passengersOf,
  toggleBookingDate,
  type AdvanceBooking,
  type BookingTourDate,
  type Passenger,
} from './bookingRecord';

export type BookingDraft = Omit<AdvanceBooking, 'id' | 'tour_id'>;

const EMPTY: BookingDraft = { booking_type: 'flight', booking_date: '', status: 'confirmed', passengers: [], number_of_rooms: 1, transport_type: 'transfer' };

/** "Rooms": a whole number, 1 when unreadable. */
export const roomsOf = (text: string): number => {
  const rooms = Number.parseInt(text, 10);
  return Number.isInteger(rooms) ? rooms : 1;
};

const selectClass = 'h-10 w-full rounded-lg border border-border bg-input px-2 text-sm text-foreground';

/** A group of controls under one caption (a label would name only its first control). */
function Group({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div role="group" aria-label={label} className="flex min-w-0 flex-col gap-1 text-xs font-medium text-muted-foreground">
      <span>{label}</span>
      {children}
    </div>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex min-w-0 flex-col gap-1 text-xs font-medium text-muted-foreground">
      {label}
      {children}
    </label>
  );
}

interface Props {
  booking: AdvanceBooking | null;
  dates: readonly BookingTourDate[];
  onSave: (draft: BookingDraft) => Promise<void>;
  onClose: () => void;
}

export function BookingForm({ booking, dates, onSave, onClose }: Props) {
  const [draft, setDraft] = useState<BookingDraft>(() => (booking ? { ...booking, passengers: passengersOf(booking) } : { ...EMPTY }));
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [saving, setSaving] = useState(false);
  const set = (changes: Partial<BookingDraft>) => setDraft((current) => ({ ...current, ...changes }));
  const text = (field: keyof BookingDraft, label: string, type = 'text') => (
    <Field label={label}>
      <Input type={type} value={(draft[field] as string | null | undefined) ?? ''} onChange={(event) => set({ [field]: event.target.value })} />
    </Field>
  );
  const passengers = passengersOf(draft);
  const chosen = bookingDates(draft);
  const addPassenger = () => {
    if (name.trim() === '') return;
    set({ passengers: [...passengers, { name: name.trim(), email: email.trim() }] });
    setName('');
    setEmail('');
  };

  async function save() {
    setSaving(true);
    try {
      await onSave({ ...draft, passengers });
      onClose();
    } finally {
      setSaving(false);
    }
  }

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-h-[90vh] max-w-2xl overflow-y-auto">
        <DialogHeader>
          <DialogTitle>{booking ? 'Edit Booking' : 'Add Booking'}</DialogTitle>
        </DialogHeader>
        <div className="flex gap-2" role="group" aria-label="Booking type">
          {BOOKING_TYPES.map((type) => (
            <Button key={type.key} size="sm" variant={draft.booking_type === type.key ? 'primary' : 'secondary'} aria-pressed={draft.booking_type === type.key} onClick={() => set({ booking_type: type.key })}>
              {type.label}
            </Button>
          ))}
        </div>
        <Group label="Dates">
          <div className="flex flex-wrap gap-1.5">
            {dates.map((day) =>
              day.date ? (
                <button
                  key={day.id}
                  type="button"
                  aria-pressed={chosen.includes(day.date)}
                  onClick={() => set({ booking_date: toggleBookingDate(draft.booking_date, day.date ?? '') })}
                  className={cn(
                    'rounded-full border px-2.5 py-1 text-xs text-foreground',
                    chosen.includes(day.date) ? 'border-primary bg-primary/15' : 'border-border bg-surface-raised',
                  )}
                >
                  {dayShortMonth(day.date) + ' — ' + (day.name || day.city || '')}
                </button>
              ) : null,
            )}
          </div>
        </Group>
        <div className="grid grid-cols-2 gap-3">
          {text('booking_reference', 'Booking Ref')}
          <Field label="Status">
            <select className={selectClass} value={draft.status ?? 'confirmed'} onChange={(event) => set({ status: event.target.value })}>
              {BOOKING_STATUSES.map((status) => (
                <option key={status.key} value={status.key}>
                  {status.label}
                </option>
              ))}
            </select>
          </Field>
        </div>
        {draft.booking_type === 'flight' && (
          <div className="grid grid-cols-2 gap-3 sm:grid-cols-3">
            {text('airline_name', 'Airline')}
            {text('flight_number', 'Flight No')}
            {text('baggage_allowance', 'Baggage')}
            {text('departure_time', 'Departs')}
            {text('departure_airport', 'Departure airport')}
            <span className="hidden sm:block" />
            {text('arrival_time', 'Arrives')}
            {text('arrival_airport', 'Arrival airport')}
          </div>
        )}
        {draft.booking_type === 'hotel' && (
          <div className="grid grid-cols-2 gap-3">
            {text('property_name', 'Hotel Name')}
            {text('hotel_address', 'Address')}
            {text('check_in_date', 'Check In', 'date')}
            {text('check_out_date', 'Check Out', 'date')}
            <Field label="Rooms">
              <Input inputMode="numeric" value={String(draft.number_of_rooms ?? 1)} onChange={(event) => set({ number_of_rooms: roomsOf(event.target.value) })} />
            </Field>
            {text('room_type', 'Room Type')}
            {text('hotel_phone', 'Phone')}
            {text('hotel_website', 'Website')}
          </div>
        )}
        {draft.booking_type === 'transport' && (
          <div className="grid grid-cols-2 gap-3">
            <Field label="Transport Type">
              <select className={selectClass} value={draft.transport_type ?? 'transfer'} onChange={(event) => set({ transport_type: event.target.value })}>
                {TRANSPORT_TYPES.map((type) => (
                  <option key={type.key} value={type.key}>
                    {type.label}
                  </option>
                ))}
              </select>
            </Field>
            {text('transport_provider', 'Provider')}
            {text('vehicle_details', 'Vehicle')}
            <span />
            {text('pickup_location', 'Pickup')}
            {text('pickup_time', 'Pickup time')}
            {text('dropoff_location', 'Dropoff')}
            {text('dropoff_time', 'Dropoff time')}
          </div>
        )}
        <Group label="Passengers">
          <ul className="flex flex-wrap gap-1.5">
            {passengers.map((passenger: Passenger, index) => (
              <li key={index} className="flex items-center gap-1 rounded-full bg-surface-raised px-2.5 py-1 text-xs text-foreground">
                {passenger.name}
                {passenger.email ? ' · ' + passenger.email : ''}
                <button type="button" aria-label={'Remove ' + passenger.name} onClick={() => set({ passengers: passengers.filter((_, i) => i !== index) })}>
                  <X className="h-3 w-3" aria-hidden />
                </button>
              </li>
            ))}
          </ul>
          <div className="flex gap-2">
            <Input placeholder="Name" aria-label="Passenger name" value={name} onChange={(event) => setName(event.target.value)} onKeyDown={(event) => event.key === 'Enter' && (event.preventDefault(), addPassenger())} />
            <Input placeholder="Email (optional)" aria-label="Passenger email" value={email} onChange={(event) => setEmail(event.target.value)} onKeyDown={(event) => event.key === 'Enter' && (event.preventDefault(), addPassenger())} />
            <Button size="icon" variant="secondary" className="h-10 w-10 shrink-0" aria-label="Add passenger" onClick={addPassenger}>
              <Plus className="h-4 w-4" aria-hidden />
            </Button>
          </div>
        </Group>
        <Field label="Notes">
          <textarea className="min-h-20 rounded-lg border border-border bg-input p-2 text-sm text-foreground" value={draft.notes ?? ''} onChange={(event) => set({ notes: event.target.value })} />
        </Field>
        <DialogFooter>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void save()} disabled={saving}>
            {booking ? 'Update' : 'Add Booking'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
