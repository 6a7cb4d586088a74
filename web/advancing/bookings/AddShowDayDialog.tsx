// "Add show day" under the Advance page's date list: a new date of the tour with its kind, venue and place.
import { useQueryClient } from '@tanstack/react-query';
import { CalendarPlus } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { DAY_TYPES } from '../../daysheets/dayTypes';
import { appClient } from '../../app/wiring/appClient';

const EMPTY = { date: '', day_type: 'show_day', name: '', city: '', country: '' };
const selectClass = 'h-10 w-full rounded-lg border border-border bg-input px-2 text-sm text-foreground';

export function AddShowDayDialog({ tourId }: { tourId: string }) {
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  const [form, setForm] = useState(EMPTY);
  const [saving, setSaving] = useState(false);
  const set = (field: keyof typeof EMPTY) => (value: string) => setForm((current) => ({ ...current, [field]: value }));

  async function submit(event: FormEvent) {
    event.preventDefault();
    setSaving(true);
    try {
      await appClient.entities.Venue.create({ tour_id: tourId, name: form.name.trim(), city: form.city.trim(), country: form.country.trim(), date: form.date, day_type: form.day_type });
      await queryClient.invalidateQueries({ queryKey: ['venues', tourId] });
      setOpen(false);
      setForm(EMPTY);
    } finally {
      setSaving(false);
    }
  }

  const field = (id: keyof typeof EMPTY, label: string, type = 'text') => (
    <div className="flex flex-col gap-1">
      <Label htmlFor={'add-day-' + id}>{label}</Label>
      <Input id={'add-day-' + id} type={type} required value={form[id]} onChange={(event) => set(id)(event.target.value)} />
    </div>
  );

  return (
    <>
      <Button size="sm" variant="secondary" title="Add a new show day" onClick={() => setOpen(true)}>
        <CalendarPlus className="h-4 w-4" aria-hidden /> Add show day
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Add New Date</DialogTitle>
          </DialogHeader>
          <form className="flex flex-col gap-3" onSubmit={(event) => void submit(event)}>
            {field('date', 'Date *', 'date')}
            <div className="flex flex-col gap-1">
              <Label htmlFor="add-day-type">Day Type</Label>
              <select id="add-day-type" className={selectClass} value={form.day_type} onChange={(event) => set('day_type')(event.target.value)}>
                {DAY_TYPES.map((type) => (
                  <option key={type.key} value={type.key}>
                    {type.label}
                  </option>
                ))}
              </select>
            </div>
            {field('name', 'Venue Name *')}
            {field('city', 'City *')}
            {field('country', 'Country *')}
            <DialogFooter>
              <Button variant="secondary" onClick={() => setOpen(false)}>
                Cancel
              </Button>
              <Button type="submit" disabled={saving}>
                Add Date
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>
    </>
  );
}
