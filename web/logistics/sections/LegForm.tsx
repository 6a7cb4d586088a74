// The form of one travel leg: mode, fleet vehicles, flight look-up, the two ends with their times and zones,
// duration, details, visibility and the travel-document reader. While it is open it fills zones, driving time,
// the vehicles' route time and the arrival by itself (each after a pause, never over a typed value).
import { Loader2, Search, Upload } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { VisibilitySelector, type SelectableUser } from '../../daysheets/visibility/VisibilitySelector';
import { RichTextEditor } from '../../documents/richtext';
import { arrivalAfter } from '../legs/legArrival';
import { chooseMode, highlightedMode, lacksChosenUsers, MODE_BUTTONS, ROAD_TYPES, toggleVehicle, type FleetVehicle, type LegFormValues } from '../legs/legForm';
import { DAY_OFFSET_LABELS, DAY_OFFSETS, type DayOffset } from '../legs/legOrder';
import { drivingTimeEstimate } from '../legs/drivingTime';
import { lookUpFlightInto } from '../legs/flightLookup';
import type { PlaceFill } from '../legs/legFills';
import { vehicleKindMeta } from '../../teams/artists/vehicleKinds';
import { detectZoneAbbreviation, isZoneAbbreviation, titleDurationMinutes, ZONE_ABBREVIATIONS } from './legZones';
import { readTravelDocument } from './readTravelDocument';
import { saveLegFromForm, type SavedLeg } from './saveLeg';
import { useDebouncedTask } from './useDebouncedTask';
import { useTravelStore } from './travelStore';
import type { TravelLegRecord } from '../../store/entityMap';
import { toast } from '../../foundation/ui/toaster';

export interface LegFormPlaces {
  venue: PlaceFill;
  hotel: PlaceFill | null;
  lastHotel: PlaceFill | null;
  /** Where the day's venue is, for the zones of a new leg. */
  venueLocation: string;
}

export interface LegFormProps {
  initial: LegFormValues;
  editingId: string | null;
  tourId: string;
  venueId: string;
  date: string | null | undefined;
  currentUser: { id?: string | null; email?: string | null } | null | undefined;
  selectableUsers: readonly SelectableUser[];
  fleet: readonly FleetVehicle[];
  places: LegFormPlaces;
  lightMode: boolean;
  onSaved: (saved: SavedLeg) => void;
  onDocumentRead: (leg: TravelLegRecord) => void;
  onCancel: () => void;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function Field({ label, htmlFor, children }: { label: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="space-y-1">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
    </div>
  );
}

const selectClass = 'h-10 w-full rounded-lg border border-border bg-input px-2 text-sm text-foreground';

function OffsetSelect({ id, value, onChange }: { id: string; value: DayOffset; onChange: (value: DayOffset) => void }) {
  return (
    <select id={id} className={selectClass} value={value} onChange={(event) => onChange(event.target.value as DayOffset)}>
      {DAY_OFFSETS.map((offset) => (
        <option key={offset} value={offset}>
          {DAY_OFFSET_LABELS[offset]}
        </option>
      ))}
    </select>
  );
}

function ZoneSelect({ id, value, onChange }: { id: string; value: string; onChange: (value: string) => void }) {
  const zones = ZONE_ABBREVIATIONS.includes(value) ? ZONE_ABBREVIATIONS : [value, ...ZONE_ABBREVIATIONS];
  return (
    <select id={id} className={selectClass} value={value} onChange={(event) => onChange(event.target.value)}>
      {zones.map((zone) => (
        <option key={zone} value={zone}>
          {zone}
        </option>
      ))}
    </select>
  );
}

const END_FIELDS = {
  origin: { title: 'Origin', time: 'departure', namePlaceholder: 'Origin name (e.g. Hotel, Airport)', timeLabel: 'Departure' },
  destination: { title: 'Destination', time: 'arrival', namePlaceholder: 'Destination name (e.g. Venue, Hotel)', timeLabel: 'Arrival' },
} as const;

/** Name, address, time, day and zone of one end of the leg; typing the arrival time keeps it from moving. */
function LegEndFields({ end, form, onChange }: { end: 'origin' | 'destination'; form: LegFormValues; onChange: (changes: Partial<LegFormValues>) => void }) {
  const { title, time, namePlaceholder, timeLabel } = END_FIELDS[end];
  const name = (end + '_name') as 'origin_name' | 'destination_name';
  const address = (end + '_address') as 'origin_address' | 'destination_address';
  const clock = (time + '_time') as 'departure_time' | 'arrival_time';
  const day = (time + '_date_offset') as 'departure_date_offset' | 'arrival_date_offset';
  const zone = (time + '_timezone') as 'departure_timezone' | 'arrival_timezone';
  return (
    <>
      <Input aria-label={title + ' name'} placeholder={namePlaceholder} value={form[name]} onChange={(event) => onChange({ [name]: event.target.value })} />
      <Input aria-label={title + ' address'} placeholder="Address" value={form[address]} onChange={(event) => onChange({ [address]: event.target.value })} />
      {/* Three across where the card is wide enough, else as many as fit: a time or day cut short is unreadable. */}
      <div className="grid grid-cols-[repeat(auto-fit,minmax(7.5rem,1fr))] gap-2">
        <Field label={timeLabel} htmlFor={'leg-' + time + '-time'}>
          <Input
            id={'leg-' + time + '-time'}
            type="time"
            value={form[clock]}
            onChange={(event) => onChange(end === 'destination' ? { [clock]: event.target.value, manual_arrival_override: true } : { [clock]: event.target.value })}
          />
        </Field>
        <Field label="Day" htmlFor={'leg-' + time + '-day'}>
          <OffsetSelect id={'leg-' + time + '-day'} value={form[day]} onChange={(value) => onChange({ [day]: value })} />
        </Field>
        <Field label="Zone" htmlFor={'leg-' + time + '-zone'}>
          <ZoneSelect id={'leg-' + time + '-zone'} value={form[zone]} onChange={(value) => onChange({ [zone]: value })} />
        </Field>
      </div>
    </>
  );
}

export function LegForm(props: LegFormProps) {
  const { editingId, places, fleet } = props;
  const store = useTravelStore();
  const { confirm } = useConfirm();
  const [form, setForm] = useState<LegFormValues>(props.initial);
  const [lookupMessage, setLookupMessage] = useState('');
  const [lookingUp, setLookingUp] = useState(false);
  const [calculating, setCalculating] = useState(false);
  const [previewing, setPreviewing] = useState(false);
  const [uploadStep, setUploadStep] = useState<'idle' | 'uploading' | 'analyzing'>('idle');
  const [saving, setSaving] = useState(false);
  const [originMenu, setOriginMenu] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const isNew = editingId === null;
  const update = (changes: Partial<LegFormValues>) => setForm((current) => ({ ...current, ...changes }));

  // Zones of a new leg: once from the day's venue, then from each end's address a second after it changes.
  const zoneFor = async (location: string): Promise<string | null> => {
    const answer = await detectZoneAbbreviation(location, store.invokeLLM);
    return isZoneAbbreviation(answer) ? answer : null;
  };
  useEffect(() => {
    if (!isNew || !places.venueLocation) return undefined;
    let current = true;
    void zoneFor(places.venueLocation).then((zone) => {
      if (current && zone) update({ departure_timezone: zone, arrival_timezone: zone });
    });
    return () => {
      current = false;
    };
    // Once per opening of the form.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useDebouncedTask(
    async (isCurrent) => {
      if (!isNew || !form.origin_address.trim()) return;
      const zone = await zoneFor(form.origin_address);
      if (isCurrent() && zone) update({ departure_timezone: zone });
    },
    [form.origin_address],
    1000,
  );
  useDebouncedTask(
    async (isCurrent) => {
      if (!isNew || !form.destination_address.trim()) return;
      const zone = await zoneFor(form.destination_address);
      if (isCurrent() && zone) update({ arrival_timezone: zone });
    },
    [form.destination_address],
    1000,
  );

  // Driving time.
  // `asked`: the user pressed the button, so a failure is said (the automatic estimate stays quiet).
  const calculateDrivingTime = async (isCurrent: () => boolean = () => true, asked = false) => {
    setCalculating(true);
    try {
      const { minutes, problem } = await drivingTimeEstimate(form.origin_address, form.destination_address, {
        getDirections: store.getDirections,
        invokeLLM: store.invokeLLM,
      });
      if (isCurrent() && minutes !== null) update({ estimated_duration_minutes: minutes, manual_duration_override: false });
      if (asked && problem) toast.error(problem);
    } finally {
      setCalculating(false);
    }
  };
  const bothAddresses = form.origin_address.trim() !== '' && form.destination_address.trim() !== '';
  useDebouncedTask(
    (isCurrent) => {
      if (!isNew || !bothAddresses || form.manual_duration_override || form.travel_type === 'flight' || form.vehicle_ids.length > 0) return;
      return calculateDrivingTime(isCurrent);
    },
    [form.origin_address, form.destination_address, form.travel_type, form.vehicle_ids.join(',')],
    800,
  );

  // The chosen vehicles' route time.
  const routing = store.vehicleRouting;
  useDebouncedTask(
    async (isCurrent) => {
      const origin = form.origin_address.trim() || form.origin_name.trim();
      const destination = form.destination_address.trim() || form.destination_name.trim();
      if (!routing || form.vehicle_ids.length === 0 || !ROAD_TYPES.includes(form.travel_type) || !origin || !destination || form.manual_duration_override) return;
      const override = { avoid_tolls: form.leg_avoid_tolls, avoid_motorways: form.leg_avoid_motorways, avoid_ferries: form.leg_avoid_ferries };
      const snapshots = form.vehicle_ids.map((id) => fleet.find((vehicle) => vehicle.id === id)?.snapshot).filter((snapshot) => !!snapshot);
      setPreviewing(true);
      try {
        const routes = await Promise.all(snapshots.map((snapshot) => routing.requestLegRoute({ origin: { address: origin }, destination: { address: destination }, snapshot, override })));
        const seconds = routes.map((route) => route.duration_sec).filter((value): value is number => typeof value === 'number');
        if (isCurrent() && seconds.length > 0) update({ estimated_duration_minutes: Math.round(Math.max(...seconds) / 60) });
      } catch (error) {
        console.error('[TourvaneTravelInfo] Live HERE preview failed:', errorText(error));
      } finally {
        setPreviewing(false);
      }
    },
    [form.origin_address, form.origin_name, form.destination_address, form.destination_name, form.vehicle_ids.join(','), form.leg_avoid_tolls, form.leg_avoid_motorways, form.leg_avoid_ferries, form.travel_type, form.manual_duration_override, fleet],
    900,
  );

  // The arrival follows departure and duration until it is typed.
  useEffect(() => {
    if (form.manual_arrival_override) return;
    const arrival = arrivalAfter(form.departure_time, form.estimated_duration_minutes, form.departure_date_offset);
    if (arrival && (arrival.arrivalTime !== form.arrival_time || arrival.arrivalOffset !== form.arrival_date_offset)) {
      update({ arrival_time: arrival.arrivalTime, arrival_date_offset: arrival.arrivalOffset });
    }
    // Only departure and duration move the arrival.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [form.departure_time, form.estimated_duration_minutes]);

  const lookUp = async () => {
    setLookingUp(true);
    try {
      const result = await lookUpFlightInto(form, props.date, store.lookupFlight, isZoneAbbreviation);
      setForm(result.form);
      setLookupMessage(result.message);
    } finally {
      setLookingUp(false);
    }
  };

  const context = { tourId: props.tourId, venueId: props.venueId, date: props.date, userId: props.currentUser?.id ?? null };
  const save = async () => {
    if (lacksChosenUsers(form)) {
      // The visibility field says beside its ticks that one is needed.
      return;
    }
    setSaving(true);
    try {
      props.onSaved(await saveLegFromForm(form, editingId, context, store));
    } catch (error) {
      console.error('[TourvaneTravelInfo] Save failed:', errorText(error));
      setSaving(false);
    }
  };

  const readDocument = async (file: File) => {
    setUploadStep('uploading');
    try {
      const outcome = await readTravelDocument({
        file,
        form,
        editingId,
        context: { ...context, userEmail: props.currentUser?.email ?? null },
        store,
        confirm,
        rules: { isZone: isZoneAbbreviation, titleDuration: (title, departure, arrival) => titleDurationMinutes(title, departure, arrival) },
        onAnalyzing: () => setUploadStep('analyzing'),
      });
      props.onDocumentRead(outcome.leg);
    } catch (error) {
      console.error('Upload/analysis failed:', errorText(error));
      toast.error('Failed to process travel document');
    } finally {
      setUploadStep('idle');
    }
  };

  const mode = highlightedMode(form);
  const minutes = form.estimated_duration_minutes;
  const showDuration = !(form.travel_type === 'flight' && minutes === null);
  const fill = (end: 'origin' | 'destination', place: PlaceFill) =>
    update(end === 'origin' ? { origin_name: place.name, origin_address: place.address } : { destination_name: place.name, destination_address: place.address });
  const fillButton = (end: 'origin' | 'destination', label: string, place: PlaceFill | null, missing: string) => (
    <Button
      key={label}
      variant="outline"
      size="sm"
      disabled={!place?.address}
      title={place?.address ? 'Use: ' + place.name : missing}
      onClick={() => {
        if (place) fill(end, place);
        setOriginMenu(false);
      }}
    >
      {label}
    </Button>
  );
  const setDuration = (hours: number, rest: number) => {
    const total = hours * 60 + rest;
    update({ estimated_duration_minutes: Number.isFinite(total) ? total : null, manual_duration_override: true });
  };

  return (
    <form
      className="space-y-4 rounded-lg border border-border bg-surface-raised p-3"
      aria-label="Travel leg"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <div className="flex flex-wrap gap-2" role="group" aria-label="Mode">
        {MODE_BUTTONS.map((button) => (
          <Button key={button.mode} type="button" size="sm" variant={mode === button.mode ? 'primary' : 'outline'} aria-pressed={mode === button.mode} onClick={() => setForm(chooseMode(form, button.mode))}>
            {button.label}
          </Button>
        ))}
      </div>

      {mode === 'road' && (
        <div className="space-y-2">
          {fleet.length === 0 ? (
            <p className="text-sm text-muted-foreground">No vehicles on this tour yet. Open the Fleet pill at the top of the tour page to add them.</p>
          ) : (
            <div className="flex flex-wrap gap-2" role="group" aria-label="Vehicles">
              {fleet.map((vehicle) => {
                const Icon = vehicleKindMeta(vehicle.snapshot?.vehicle_type).icon;
                const chosen = form.vehicle_ids.includes(vehicle.id);
                return (
                  <Button key={vehicle.id} type="button" size="sm" variant={chosen ? 'primary' : 'outline'} aria-pressed={chosen} onClick={() => setForm(toggleVehicle(form, vehicle.id, fleet))}>
                    <Icon className="h-4 w-4" aria-hidden="true" />
                    {vehicle.snapshot?.name || 'Vehicle'}
                  </Button>
                );
              })}
            </div>
          )}
          {form.vehicle_ids.length > 0 && (
            <div className="space-y-1">
              <p className="text-sm font-medium text-foreground">Avoid on this leg</p>
              <div className="flex gap-2">
                {(
                  [
                    ['leg_avoid_tolls', 'Tolls'],
                    ['leg_avoid_motorways', 'Motorways'],
                    ['leg_avoid_ferries', 'Ferries'],
                  ] as const
                ).map(([field, label]) => (
                  <Button key={field} type="button" size="sm" variant={form[field] ? 'primary' : 'outline'} aria-pressed={form[field]} onClick={() => update({ [field]: !form[field] })}>
                    {form[field] ? '✓ ' + label : label}
                  </Button>
                ))}
              </div>
              <p className="text-xs text-muted-foreground">Overrides the vehicle&apos;s library defaults for this leg only. Low-bridge avoidance is automatic when the vehicle&apos;s height is set.</p>
            </div>
          )}
        </div>
      )}

      {form.travel_type === 'flight' && (
        <div className="space-y-2">
          <div className="flex items-end gap-2">
            <Field label="Flight Number" htmlFor="leg-flight-number">
              <Input id="leg-flight-number" placeholder="e.g. BA123" value={form.flight_number} onChange={(event) => update({ flight_number: event.target.value.toUpperCase() })} />
            </Field>
            <Button type="button" variant="outline" size="icon" title="Look up flight" disabled={!form.flight_number.trim() || lookingUp} onClick={() => void lookUp()}>
              {lookingUp ? <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" /> : <Search className="h-4 w-4" aria-hidden="true" />}
              <span className="sr-only">Look up flight</span>
            </Button>
          </div>
          <Field label="Booking Reference" htmlFor="leg-booking-reference">
            <Input id="leg-booking-reference" placeholder="e.g. ABC123" value={form.booking_reference} onChange={(event) => update({ booking_reference: event.target.value.toUpperCase() })} />
          </Field>
          {form.airline_name && <p className="text-sm text-foreground">{'Airline: ' + form.airline_name}</p>}
          {lookupMessage && <p className="text-sm text-muted-foreground" role="status">{lookupMessage}</p>}
          {form.timezone_difference !== null && (
            <p className="text-sm text-muted-foreground">{'Time difference: ' + (form.timezone_difference > 0 ? '+' : '') + form.timezone_difference + ' hours'}</p>
          )}
        </div>
      )}

      <fieldset className="space-y-2">
        <legend className="flex items-center gap-2 text-sm font-semibold text-foreground">
          Origin
          <Button type="button" variant="ghost" size="sm" aria-expanded={originMenu} onClick={() => setOriginMenu(!originMenu)}>
            Use…
          </Button>
        </legend>
        {originMenu && (
          <div className="flex gap-2" role="group" aria-label="Use for origin">
            {fillButton('origin', 'Venue', places.venue, 'No venue address available')}
            {fillButton('origin', 'Hotel', places.hotel, 'No hotel address available')}
            {places.lastHotel && fillButton('origin', 'Last Hotel', places.lastHotel, 'No hotel address available')}
          </div>
        )}
        <LegEndFields
          end="origin"
          form={form}
          onChange={update}
        />
      </fieldset>

      <fieldset className="space-y-2">
        <legend className="flex items-center gap-2 text-sm font-semibold text-foreground">
          Destination
          {fillButton('destination', 'Venue', places.venue, 'No venue address available')}
          {fillButton('destination', 'Hotel', places.hotel, 'No hotel address available')}
        </legend>
        <LegEndFields
          end="destination"
          form={form}
          onChange={update}
        />
      </fieldset>

      {showDuration && (
        <div className="space-y-1">
          <div className="flex flex-wrap items-end gap-2">
            <Field label="Hours" htmlFor="leg-duration-hours">
              <Input
                id="leg-duration-hours"
                className="w-20"
                type="number"
                min={0}
                max={99}
                value={minutes === null ? '' : Math.floor(minutes / 60)}
                onChange={(event) => setDuration(Number(event.target.value || 0), (minutes ?? 0) % 60)}
              />
            </Field>
            <Field label="Minutes" htmlFor="leg-duration-minutes">
              <Input
                id="leg-duration-minutes"
                className="w-20"
                type="number"
                min={0}
                max={59}
                value={minutes === null ? '' : minutes % 60}
                onChange={(event) => setDuration(Math.floor((minutes ?? 0) / 60), Number(event.target.value || 0))}
              />
            </Field>
            {form.travel_type !== 'flight' && (
              <Button type="button" variant="outline" size="sm" className="h-auto min-h-8 max-w-full whitespace-normal py-1 text-left" disabled={!bothAddresses || calculating} onClick={() => void calculateDrivingTime(undefined, true)}>
                Calculate duration via Google Maps
              </Button>
            )}
            {calculating && <span className="text-sm text-muted-foreground">(calculating...)</span>}
            {previewing && <span className="text-sm text-muted-foreground">(routing via HERE…)</span>}
            {!previewing && form.vehicle_ids.length > 0 && minutes !== null && <span className="text-xs text-muted-foreground">HERE</span>}
          </div>
          {form.travel_type !== 'flight' && bothAddresses && minutes === null && !calculating && (
            <p className="text-xs text-muted-foreground">Click the button above to calculate driving time via Google Maps</p>
          )}
        </div>
      )}

      <div className="space-y-1">
        <Label>Additional Details</Label>
        <RichTextEditor value={form.details} onChange={(html) => update({ details: html })} placeholder="Enter additional details..." lightMode={props.lightMode} />
      </div>

      <VisibilitySelector
        visibilityMode={form.visibility_mode}
        visibleUserIds={form.visible_user_ids}
        selectableUsers={props.selectableUsers}
        onChange={(change) => update(change)}
        lightMode={props.lightMode}
      />

      <div className="space-y-1">
        <Label>Or Upload Document</Label>
        <input
          ref={fileInput}
          type="file"
          accept=".pdf,.jpg,.jpeg,.png,.eml"
          className="hidden"
          data-testid="travel-document-input"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = '';
            if (file) void readDocument(file);
          }}
        />
        <Button type="button" variant="outline" size="sm" disabled={uploadStep !== 'idle'} onClick={() => fileInput.current?.click()}>
          {uploadStep === 'uploading' ? <Loader2 className="h-4 w-4 animate-spin" aria-label="Uploading" /> : <Upload className="h-4 w-4" aria-hidden="true" />}
          {uploadStep === 'analyzing' ? 'Analyzing...' : 'Upload & Analyze'}
        </Button>
      </div>

      <div className={cn('flex justify-end gap-2')}>
        <Button type="button" variant="outline" onClick={props.onCancel}>
          Cancel
        </Button>
        <Button type="submit" disabled={saving}>
          {isNew ? 'Add' : 'Update'}
        </Button>
      </div>
    </form>
  );
}
