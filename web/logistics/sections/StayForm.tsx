// The hotel form, with Auto-Fill of address, phone and website from the place look-up.
import { Loader2, Sparkles } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { VisibilitySelector, type SelectableUser } from '../../daysheets/visibility/VisibilitySelector';
import { RichTextEditor } from '../../documents/richtext';
import { lookUpHotel, withHotelInfo, type HotelInfo } from '../stays/hotelAutoFill';
import type { StayFormValues } from '../stays/stayForm';
import { useTravelStore } from './travelStore';
import { toast } from '../../foundation/ui/toaster';

export interface StayFormProps {
  initial: StayFormValues;
  editing: boolean;
  place: { city?: string | null; country?: string | null } | null | undefined;
  selectableUsers: readonly SelectableUser[];
  lightMode: boolean;
  onSave: (form: StayFormValues) => Promise<void>;
  onCancel: () => void;
}

type TextField = Exclude<keyof StayFormValues, 'visibility_mode' | 'visible_user_ids' | 'notes'>;

const FIELDS: ReadonlyArray<{ field: TextField; label: string; placeholder?: string; type?: string }> = [
  { field: 'address', label: 'Address', placeholder: 'Full address' },
  { field: 'city', label: 'City', placeholder: 'e.g. Montreal' },
  { field: 'country', label: 'Country', placeholder: 'e.g. Canada or CA' },
  { field: 'phone', label: 'Phone' },
  { field: 'booking_reference', label: 'Booking Ref', placeholder: 'Reference' },
  { field: 'check_in_date', label: 'Check-in', type: 'date' },
  { field: 'check_out_date', label: 'Check-out', type: 'date' },
  { field: 'number_of_rooms', label: 'Rooms', placeholder: '#', type: 'number' },
];

export function StayForm({ initial, editing, place, selectableUsers, lightMode, onSave, onCancel }: StayFormProps) {
  const store = useTravelStore();
  const [form, setForm] = useState(initial);
  const [filling, setFilling] = useState(false);
  const [found, setFound] = useState<HotelInfo | null>(null);
  const [saving, setSaving] = useState(false);
  const update = (changes: Partial<StayFormValues>) => setForm((current) => ({ ...current, ...changes }));

  const autoFill = async (skipCache: boolean) => {
    setFilling(true);
    try {
      const outcome = await lookUpHotel(form.property_name, place, skipCache, store.lookupVenue);
      if (outcome.kind === 'alert') toast.error(outcome.message);
      else if (outcome.kind === 'ask') setFound(outcome.info);
      else setForm((current) => withHotelInfo(current, outcome.info));
    } finally {
      setFilling(false);
    }
  };

  const save = async () => {
    if (form.visibility_mode === 'selected_users' && form.visible_user_ids.length === 0) {
      // The visibility field says beside its ticks that one is needed.
      return;
    }
    setSaving(true);
    try {
      await onSave(form);
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      className="space-y-3 rounded-lg border border-border bg-surface-raised p-3"
      aria-label="Hotel"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <div className="space-y-1">
        <Label htmlFor="stay-property-name">Property Name</Label>
        <div className="flex gap-2">
          <Input id="stay-property-name" placeholder="Hotel name" value={form.property_name} onChange={(event) => update({ property_name: event.target.value })} />
          <Button type="button" variant="outline" disabled={filling} onClick={() => void autoFill(false)}>
            {filling ? <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" /> : <Sparkles className="h-4 w-4" aria-hidden="true" />}
            Auto-Fill
          </Button>
        </div>
      </div>
      <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
        {FIELDS.map(({ field, label, placeholder, type }) => (
          <div key={field} className="space-y-1">
            <Label htmlFor={'stay-' + field}>{label}</Label>
            <Input
              id={'stay-' + field}
              type={type ?? 'text'}
              min={type === 'number' ? 1 : undefined}
              placeholder={placeholder}
              value={form[field]}
              onChange={(event) => update({ [field]: event.target.value })}
            />
          </div>
        ))}
      </div>
      <div className="space-y-1">
        <Label>Notes</Label>
        <RichTextEditor value={form.notes} onChange={(html) => update({ notes: html })} placeholder="Additional notes..." lightMode={lightMode} />
      </div>
      <VisibilitySelector visibilityMode={form.visibility_mode} visibleUserIds={form.visible_user_ids} selectableUsers={selectableUsers} onChange={(change) => update(change)} lightMode={lightMode} />
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" disabled={saving}>
          {editing ? 'Update' : 'Add'}
        </Button>
      </div>

      <Dialog open={found !== null} onOpenChange={(open) => !open && setFound(null)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Hotel Info Found</DialogTitle>
          </DialogHeader>
          <p className="text-sm text-foreground">We found hotel details saved by another user. Would you like to use this information?</p>
          <dl className="space-y-1 text-sm text-foreground">
            {found?.address && <div>{found.address}</div>}
            {found?.phone && <div>{found.phone}</div>}
            {found?.website && <div>{found.website}</div>}
          </dl>
          <div className="flex justify-end gap-2">
            <Button
              variant="outline"
              onClick={() => {
                setFound(null);
                void autoFill(true);
              }}
            >
              Refresh from Google
            </Button>
            <Button
              onClick={() => {
                if (found) setForm((current) => withHotelInfo(current, found));
                setFound(null);
              }}
            >
              Use This Info
            </Button>
          </div>
        </DialogContent>
      </Dialog>
    </form>
  );
}
