// The artist's vehicle library: vehicles are added, edited and archived, never deleted.
import { Archive, Pencil, Plus } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../foundation/ui/toaster';
import { VEHICLE_KINDS, vehicleKindMeta } from './vehicleKinds';
import type { ArtistStore } from './artistStore';
import type { ArtistVehicle } from './artistTypes';
import { Check, Field, errorMessage, selectClass } from './fields';
import { EMPTY_VEHICLE_FORM, defaultAvoidsLine, vehicleFormOf, vehicleRecord, vehicleSummary, type VehicleForm } from './vehicleForm';

export function FleetPanel({ store, artistId }: { store: ArtistStore; artistId: string }) {
  const [vehicles, setVehicles] = useState<ArtistVehicle[]>([]);
  const [editing, setEditing] = useState<{ id: string | null; form: VehicleForm } | null>(null);

  const load = useCallback(async () => {
    setVehicles((await store.records.ArtistVehicle.filter({ artist_id: artistId })).filter((vehicle) => vehicle.is_archived !== true));
  }, [store, artistId]);

  useEffect(() => {
    load().catch((error: unknown) => console.error('[FleetPanel] Could not read vehicles:', error));
  }, [load]);

  async function archive(vehicle: ArtistVehicle) {
    try {
      await store.records.ArtistVehicle.update(vehicle.id, { is_archived: true });
      toast.success('Vehicle archived');
      await load();
    } catch (error) {
      toast.error('Error', { description: errorMessage(error) });
    }
  }

  async function save(id: string | null, form: VehicleForm) {
    try {
      const record = vehicleRecord(form, artistId);
      if (id) await store.records.ArtistVehicle.update(id, record);
      else await store.records.ArtistVehicle.create({ ...record, is_archived: false });
      toast.success(id ? 'Vehicle updated' : 'Vehicle added');
      setEditing(null);
      await load();
    } catch (error) {
      toast.error('Could not save vehicle', { description: errorMessage(error) });
    }
  }

  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="text-muted-foreground">
        Vehicles saved here become selectable on each tour&apos;s travel legs. Edit a vehicle&apos;s dimensions and past tours keep the figures they were planned
        with.
      </p>
      <Button className="self-start" onClick={() => setEditing({ id: null, form: { ...EMPTY_VEHICLE_FORM } })}>
        <Plus className="h-4 w-4" /> Add vehicle
      </Button>
      {vehicles.length === 0 ? <p className="text-muted-foreground">No vehicles yet. Add your first — a van, truck, coach, or just the TM&apos;s car.</p> : null}
      {vehicles.map((vehicle) => {
        const Icon = vehicleKindMeta(vehicle.vehicle_type).icon;
        const avoids = defaultAvoidsLine(vehicle);
        return (
          <div key={vehicle.id} className="flex items-center gap-3 rounded-xl border border-border bg-surface-raised p-3" data-testid="vehicle-card">
            <Icon className="h-5 w-5 shrink-0 text-primary" />
            <div className="mr-auto">
              <p className="font-semibold">
                {String(vehicle.name ?? '')} {vehicle.vehicle_reg ? <span className="font-mono text-muted-foreground">{String(vehicle.vehicle_reg)}</span> : null}
              </p>
              <p className="text-muted-foreground">{vehicleSummary(vehicle)}</p>
              {avoids ? <p className="text-xs text-muted-foreground">{avoids}</p> : null}
            </div>
            <Button variant="ghost" size="icon" title="Edit vehicle" aria-label="Edit vehicle" onClick={() => setEditing({ id: vehicle.id, form: vehicleFormOf(vehicle) })}>
              <Pencil className="h-4 w-4" />
            </Button>
            <Button variant="ghost" size="icon" title="Archive vehicle" aria-label="Archive vehicle" onClick={() => void archive(vehicle)}>
              <Archive className="h-4 w-4" />
            </Button>
          </div>
        );
      })}
      {editing ? <VehicleDialog initial={editing.form} isNew={editing.id === null} onClose={() => setEditing(null)} onSave={(form) => save(editing.id, form)} /> : null}
    </div>
  );
}

function VehicleDialog({ initial, isNew, onClose, onSave }: { initial: VehicleForm; isNew: boolean; onClose: () => void; onSave: (form: VehicleForm) => Promise<void> }) {
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const set = (field: keyof VehicleForm) => (event: { target: { value: string } }) => setForm((now) => ({ ...now, [field]: event.target.value }));
  const flag = (field: keyof VehicleForm) => (checked: boolean) => setForm((now) => ({ ...now, [field]: checked }));
  const isCar = form.vehicle_type === 'car';
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{isNew ? 'Add vehicle' : 'Edit vehicle'}</DialogTitle>
        </DialogHeader>
        <form
          className="grid grid-cols-2 gap-3"
          onSubmit={(event) => {
            event.preventDefault();
            if (!form.name.trim()) return;
            setSaving(true);
            void onSave(form).finally(() => setSaving(false));
          }}
        >
          <Field id="vehicle-name" label="Name" className="col-span-2">
            <Input id="vehicle-name" required value={form.name} onChange={set('name')} />
          </Field>
          <Field id="vehicle-reg" label="Registration">
            <Input id="vehicle-reg" value={form.vehicle_reg} onChange={(event) => setForm((now) => ({ ...now, vehicle_reg: event.target.value.toUpperCase() }))} />
          </Field>
          <Field id="vehicle-type" label="Type">
            <select id="vehicle-type" className={selectClass} value={form.vehicle_type} onChange={set('vehicle_type')}>
              {VEHICLE_KINDS.map((kind) => (
                <option key={kind.value} value={kind.value}>
                  {kind.pickLabel}
                </option>
              ))}
            </select>
          </Field>
          {isCar ? (
            <p className="col-span-2 text-xs text-muted-foreground">Cars use consumer routing — no dimensions needed and no HERE call is made for them.</p>
          ) : (
            <>
              <Field id="vehicle-height" label="Height (m)">
                <Input id="vehicle-height" type="number" step="any" value={form.height_m} onChange={set('height_m')} />
              </Field>
              <Field id="vehicle-width" label="Width (m)">
                <Input id="vehicle-width" type="number" step="any" value={form.width_m} onChange={set('width_m')} />
              </Field>
              <Field id="vehicle-length" label="Length (m)">
                <Input id="vehicle-length" type="number" step="any" value={form.length_m} onChange={set('length_m')} />
              </Field>
              <Field id="vehicle-weight" label="Gross weight (t)">
                <Input id="vehicle-weight" type="number" step="any" value={form.weight_t} onChange={set('weight_t')} />
              </Field>
              <Field id="vehicle-axles" label="Axles">
                <Input id="vehicle-axles" type="number" step="1" value={form.axles} onChange={set('axles')} />
              </Field>
              <div className="flex items-end">
                <Check label="Has trailer" checked={form.has_trailer} onChange={flag('has_trailer')} />
              </div>
              <fieldset className="col-span-2 flex flex-wrap gap-4 rounded-lg border border-border p-3">
                <legend className="px-1 text-sm font-semibold">Default avoidances (per-leg overridable)</legend>
                <Check label="Avoid tolls" checked={form.default_avoid_tolls} onChange={flag('default_avoid_tolls')} />
                <Check label="Avoid motorways" checked={form.default_avoid_motorways} onChange={flag('default_avoid_motorways')} />
                <Check label="Avoid ferries" checked={form.default_avoid_ferries} onChange={flag('default_avoid_ferries')} />
              </fieldset>
            </>
          )}
          <DialogFooter className="col-span-2">
            <Button variant="outline" onClick={onClose}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving || !form.name.trim()}>
              Save
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
