// The default crew of an artist (kept by the artist's name), with their rates and home location.
import { useQueryClient } from '@tanstack/react-query';
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../foundation/ui/toaster';
import type { ArtistStore } from './artistStore';
import type { CrewMember } from './artistTypes';
import { EMPTY_CREW_FORM, crewFormOf, crewRecord, type CrewForm } from './crewForm';
import { Field, errorMessage, textareaClass } from './fields';
import { useAsk } from '../../foundation/confirm/useAsk';

export function CrewTab({ store, artistName, crew }: { store: ArtistStore; artistName: string; crew: CrewMember[] }) {
  const queryClient = useQueryClient();
  const ask = useAsk();
  const [form, setForm] = useState<CrewForm | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const set = (field: keyof CrewForm) => (event: { target: { value: string } }) => setForm((now) => (now ? { ...now, [field]: event.target.value } : now));
  const refresh = () => queryClient.invalidateQueries({ queryKey: ['crewMembers'] });

  async function save() {
    if (!form || !form.crew_name.trim()) return;
    setSaving(true);
    try {
      const record = crewRecord(form, artistName);
      if (editingId) await store.records.CrewMember.update(editingId, record);
      else await store.records.CrewMember.create(record);
      setForm(null);
      setEditingId(null);
      await refresh();
    } catch (error) {
      toast.error('Error', { description: errorMessage(error) || 'Failed to save crew member.' });
    } finally {
      setSaving(false);
    }
  }

  async function remove(member: CrewMember) {
    const name = String(member.crew_name ?? '');
    if (!(await ask({ title: 'Delete Crew Member', message: 'Delete ' + name + '?', confirmText: 'Delete', destructive: true }))) return;
    try {
      await store.records.CrewMember.delete(member.id);
      await refresh();
    } catch (error) {
      toast.error('Error', { description: errorMessage(error) || 'Failed to delete crew member.' });
    }
  }

  return (
    <div className="flex flex-col gap-4">
      {form ? (
        <form
          className="grid grid-cols-1 gap-3 rounded-xl border border-border p-4 sm:grid-cols-2"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <Field id="crew-name" label="Crew Name *">
            <Input id="crew-name" required value={form.crew_name} onChange={set('crew_name')} />
          </Field>
          <Field id="crew-role" label="Role">
            <Input id="crew-role" placeholder="e.g., Tour Manager" value={form.role} onChange={set('role')} />
          </Field>
          <Field id="crew-show-rate" label="Show Day Rate (£)">
            <Input id="crew-show-rate" type="number" step="0.01" value={form.show_day_rate} onChange={set('show_day_rate')} />
          </Field>
          <Field id="crew-travel-rate" label="Travel Day Rate (£)">
            <Input id="crew-travel-rate" type="number" step="0.01" value={form.travel_day_rate} onChange={set('travel_day_rate')} />
          </Field>
          <Field id="crew-per-diem" label="Per Diem (£)">
            <Input id="crew-per-diem" type="number" step="0.01" value={form.per_diem_rate} onChange={set('per_diem_rate')} />
          </Field>
          <fieldset className="col-span-full grid grid-cols-1 gap-3 rounded-lg border border-border p-3 sm:grid-cols-2">
            <legend className="px-1 text-sm font-semibold">Home Location (for Rapid Budget)</legend>
            <Field id="crew-home" label="Home Address / City">
              <Input id="crew-home" value={form.home_location} onChange={set('home_location')} />
            </Field>
            <Field id="crew-station" label="Nearest Major Station">
              <Input id="crew-station" value={form.nearest_major_station} onChange={set('nearest_major_station')} />
            </Field>
            <Field id="crew-lat" label="Latitude (optional)">
              <Input id="crew-lat" type="number" step="any" value={form.home_latitude} onChange={set('home_latitude')} />
            </Field>
            <Field id="crew-lng" label="Longitude (optional)">
              <Input id="crew-lng" type="number" step="any" value={form.home_longitude} onChange={set('home_longitude')} />
            </Field>
            <p className="col-span-full text-xs text-muted-foreground">Used by Rapid Budget to calculate splitter van pickup radius and train costs.</p>
          </fieldset>
          <Field id="crew-notes" label="Notes" className="col-span-full">
            <textarea id="crew-notes" className={textareaClass} value={form.notes} onChange={set('notes')} />
          </Field>
          <div className="col-span-full flex justify-end gap-2">
            <Button
              variant="outline"
              onClick={() => {
                setForm(null);
                setEditingId(null);
              }}
            >
              Cancel
            </Button>
            <Button type="submit" disabled={saving}>
              {(editingId ? 'Update' : 'Add') + ' Crew '}
            </Button>
          </div>
        </form>
      ) : (
        <Button className="self-start" onClick={() => setForm({ ...EMPTY_CREW_FORM })}>
          <Plus className="h-4 w-4" /> Add Crew
        </Button>
      )}
      {crew.length === 0 ? (
        <p className="text-sm text-muted-foreground">No crew members yet. Add one above.</p>
      ) : (
        <ul className="grid grid-cols-1 gap-3 sm:grid-cols-2">
          {crew.map((member) => (
            <li key={member.id} className="rounded-xl border border-border bg-surface-raised p-3 text-sm" data-testid="crew-card">
              <div className="flex items-start gap-2">
                <div className="mr-auto">
                  <p className="font-semibold">{String(member.crew_name ?? '')}</p>
                  {member.role ? <p className="text-muted-foreground">{String(member.role)}</p> : null}
                </div>
                <Button
                  variant="ghost"
                  size="icon"
                  aria-label="Edit crew member"
                  onClick={() => {
                    setForm(crewFormOf(member));
                    setEditingId(member.id);
                  }}
                >
                  <Pencil className="h-4 w-4" />
                </Button>
                <Button variant="ghost" size="icon" aria-label="Delete crew member" onClick={() => void remove(member)}>
                  <Trash2 className="h-4 w-4" />
                </Button>
              </div>
              <p>
                Show Day: £{Number(member.show_day_rate ?? 0)} · Travel Day: £{Number(member.travel_day_rate ?? 0)} · Per Diem: £
                {Number(member.per_diem_rate ?? 0)}
              </p>
              {member.home_location || member.nearest_major_station ? (
                <p className="text-muted-foreground">{[member.home_location, member.nearest_major_station].filter(Boolean).join(' · ')}</p>
              ) : null}
              {member.notes ? <p className="whitespace-pre-line text-muted-foreground">{String(member.notes)}</p> : null}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
