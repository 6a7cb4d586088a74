// The tour's venues (its show dates) for users who may edit: list, add, change and delete.
import { useQueryClient } from '@tanstack/react-query';
import { MapPin, Pencil, Plus, Trash2 } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { COUNTRIES } from '../../app/countries';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { parseLocalDate } from '../../foundation/dateUtils';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { useVenues, type VenueRecord } from './venueRecords';

interface VenueForm {
  id?: string;
  name: string;
  city: string;
  country: string;
  date: string;
  address: string;
}

export function venueDay(date: string | null | undefined): string {
  const day = parseLocalDate(date ?? undefined);
  return day && !Number.isNaN(day.getTime()) ? day.toLocaleDateString('en-GB', { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric' }) : '';
}

export function TourVenuesEditor({ tourId, tour }: { tourId: string; tour: TourRecord }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const venues = useVenues(tourId);
  const [form, setForm] = useState<VenueForm | null>(null);
  const sorted = [...(venues.data ?? [])].sort((a, b) => String(a.date ?? '').localeCompare(String(b.date ?? '')));
  const refresh = () => queryClient.invalidateQueries({ queryKey: ['venues', tourId] });

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!form) return;
    const record = { tour_id: tourId, name: form.name.trim(), city: form.city.trim(), country: form.country, date: form.date, address: form.address.trim() };
    if (form.id) await appClient.entities.TourvaneTourDate.update(form.id, record);
    else await appClient.entities.TourvaneTourDate.create(record);
    await refresh();
    setForm(null);
  };

  const remove = async (venue: VenueRecord) => {
    const yes = await confirm({ title: 'Delete Venue', message: `Delete venue "${venue.name ?? ''}"?`, confirmText: 'Delete', cancelText: 'Cancel', destructive: true });
    if (!yes) return;
    await appClient.entities.TourvaneTourDate.delete(venue.id);
    await refresh();
  };

  const blank = (): VenueForm => ({ name: '', city: '', country: tour.home_country ?? '', date: '', address: '' });
  const field = (key: keyof VenueForm) => ({
    value: form?.[key] ?? '',
    onChange: (event: { target: { value: string } }) => setForm((current) => (current ? { ...current, [key]: event.target.value } : current)),
  });

  return (
    <Card>
      <CardHeader className="flex flex-row items-center justify-between gap-2">
        <CardTitle>Tour Venues</CardTitle>
        {!form && (
          <Button size="sm" onClick={() => setForm(blank())}>
            <Plus className="h-4 w-4" /> Add Venue
          </Button>
        )}
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {form && (
          <form onSubmit={(event) => void save(event)} className="grid gap-3 rounded-xl border border-border p-4 sm:grid-cols-2">
            <div className="flex flex-col gap-1">
              <Label htmlFor="venue-name">Venue Name *</Label>
              <Input id="venue-name" required {...field('name')} />
            </div>
            <div className="flex flex-col gap-1">
              <Label htmlFor="venue-city">City *</Label>
              <Input id="venue-city" required {...field('city')} />
            </div>
            <div className="flex flex-col gap-1">
              <Label htmlFor="venue-country">Country</Label>
              <select id="venue-country" className="h-10 rounded-lg border border-border bg-input px-3 text-sm text-foreground" {...field('country')}>
                <option value="">—</option>
                {COUNTRIES.map((country) => (
                  <option key={country.code} value={country.code}>
                    {country.name}
                  </option>
                ))}
              </select>
            </div>
            <div className="flex flex-col gap-1">
              <Label htmlFor="venue-date">Show Date *</Label>
              <Input id="venue-date" type="date" required {...field('date')} />
            </div>
            <div className="flex flex-col gap-1 sm:col-span-2">
              <Label htmlFor="venue-address">Full Address (optional, for better routing)</Label>
              <Input id="venue-address" {...field('address')} />
            </div>
            <div className="flex justify-end gap-2 sm:col-span-2">
              <Button type="button" variant="ghost" onClick={() => setForm(null)}>
                Cancel
              </Button>
              <Button type="submit">{form.id ? 'Update Venue' : 'Add Venue'}</Button>
            </div>
          </form>
        )}
        {sorted.length === 0 ? (
          <p className="text-sm text-muted-foreground">No venues added yet</p>
        ) : (
          <ol className="flex flex-col gap-2">
            {sorted.map((venue, index) => (
              <li key={venue.id} className="flex items-start gap-3 rounded-xl border border-border bg-surface-raised p-3">
                <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-primary text-sm font-semibold text-primary-foreground">{index + 1}</span>
                <div className="min-w-0 flex-1">
                  <p className="font-medium">{venue.name}</p>
                  <p className="text-sm text-muted-foreground">
                    {venue.city}
                    {venue.country ? ', ' + venue.country : ''} · {venueDay(venue.date)}
                  </p>
                  {venue.address && (
                    <p className="flex items-center gap-1 text-xs text-muted-foreground">
                      <MapPin className="h-3 w-3" /> {venue.address}
                    </p>
                  )}
                </div>
                <Button
                  size="icon"
                  variant="ghost"
                  aria-label={'Edit ' + (venue.name ?? '')}
                  onClick={() =>
                    setForm({ id: venue.id, name: venue.name ?? '', city: venue.city ?? '', country: venue.country ?? '', date: venue.date ?? '', address: venue.address ?? '' })
                  }
                >
                  <Pencil className="h-4 w-4" />
                </Button>
                <Button size="icon" variant="ghost" aria-label={'Delete ' + (venue.name ?? '')} onClick={() => void remove(venue)}>
                  <Trash2 className="h-4 w-4" />
                </Button>
              </li>
            ))}
          </ol>
        )}
      </CardContent>
    </Card>
  );
}
