// "Add" in a category of the Nearby panel: a place of the user's own, added to the shared directory record.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import type { NewNearbyPlace } from './nearbyRequests';

export interface AddNearbyPlaceDialogProps {
  category: { key: string; label: string } | null;
  onClose: () => void;
  onAdd: (place: NewNearbyPlace) => Promise<boolean>;
}

const EMPTY = { name: '', address: '', notes: '' };

export function AddNearbyPlaceDialog({ category, onClose, onAdd }: AddNearbyPlaceDialogProps) {
  const [form, setForm] = useState(EMPTY);
  const [saving, setSaving] = useState(false);
  const close = () => {
    setForm(EMPTY);
    onClose();
  };
  const submit = async () => {
    if (!category || !form.name.trim()) return;
    setSaving(true);
    const added = await onAdd({ ...form, category: category.key });
    setSaving(false);
    if (added) close();
  };
  const field = (key: keyof typeof EMPTY, label: string, placeholder = '') => (
    <div className="space-y-1">
      <Label htmlFor={`nearby-${key}`}>{label}</Label>
      <Input id={`nearby-${key}`} value={form[key]} placeholder={placeholder} onChange={(event) => setForm({ ...form, [key]: event.target.value })} />
    </div>
  );
  return (
    <Dialog open={category !== null} onOpenChange={(open) => !open && close()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Add a place · {category?.label}</DialogTitle>
        </DialogHeader>
        <div className="space-y-3">
          {field('name', 'Name')}
          {field('address', 'Address / cross-street (optional)', 'e.g. On the corner of X and Y, 2 blocks north')}
          {field('notes', 'Notes (optional)', 'e.g. Best late-night option')}
          <p className="text-xs text-muted-foreground">Adds to the shared venue database — everyone playing this venue will see it.</p>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={close}>
            Cancel
          </Button>
          <Button onClick={() => void submit()} disabled={saving || !form.name.trim()}>
            Add
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
