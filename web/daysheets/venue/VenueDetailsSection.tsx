// The day's venue information. Editors keep the day's own records (filled by hand, from the venue directory or
// from the venue lookup) and copy them to other days; without records of its own a show day shows the
// directory venue's shared card, which editors may hide for the day, restore or override.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { EyeOff, Plus, RefreshCw, Wand2 } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Label } from '../../foundation/ui/label';
import { getSignedStorageUrl, openFile } from '../../documents/storedFiles';
import { RichTextDisplay, RichTextEditor } from '../../documents/richtext';
import { NavigateButton } from '../../logistics/maps/NavigateButton';
import { EditDeleteButtons } from '../../logistics/sections/EditDeleteButtons';
import { canonicalToVenueDetail, telHref, webHref, wholeNumber } from '../../venues/venueValues';
import { geocodeIfMissing } from '../../logistics/geocoding/geocodeAddress';
import { lookupVenue, saveVenueToCache, seedFromDaySheet, seedFromLookup, useCanonicalVenue } from '../../venues/venueWiring';
import type { CanonicalVenue } from '../../venues/venueRecord';
import { CopyToDatesDialog, type CopyTargetDay } from '../CopyToDatesDialog';
import type { DaySectionProps } from '../contacts/ContactsSection';
import { SelectField, selectableUsersOf, TextField, visibilityIsComplete } from '../formFields';
import type { Day } from '../page/tourDays';
import { editsDaySheets, HIDING_RECORD_MODE, visibleVenueDetails } from '../visibility/dayRecordVisibility';
import { VisibilitySelector, type VisibilityChange } from '../visibility/VisibilitySelector';
import { AGE_RESTRICTIONS, ageRestrictionLabel, AUTO_FILL_NEEDS_NAME, autoFillQuery, VENUE_TYPES, venueTypeOf } from './venueTypes';
import { WithWrapPoints } from '../../foundation/ui/wrapPoints';
import { failureText } from '../../foundation/feedback/providerSetup';
import { toast } from '../../foundation/ui/toaster';
import { ListReadNotice } from '../../foundation/ui/readFailed';
import { useRecordsRead } from '../../app/sync/useFirstPullPending';

type Detail = Record<string, unknown> & { id: string };

const TEXT_FIELDS = [
  ['address', 'Address', 'Full address'],
  ['phone', 'Phone', ''],
  ['website', 'Website', 'URL'],
  ['stage_dimensions', 'Stage Dimensions', ''],
  ['production_office_phone', 'Production Office', ''],
  ['box_office_phone', 'Box Office', ''],
  ['parking_info', 'Parking Info', ''],
  ['wifi_info', 'WiFi Info', ''],
  ['power_info', 'Power Info', ''],
  ['loading_dock_info', 'Loading Dock Info', ''],
] as const;
type TextFieldName = (typeof TEXT_FIELDS)[number][0];

type DetailForm = Record<TextFieldName | 'venue_type' | 'capacity' | 'age_restriction' | 'notes', string> & { visibility: VisibilityChange };

const text = (value: unknown) => (value === null || value === undefined ? '' : String(value));
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));
const EVERYONE: VisibilityChange = { visibility_mode: 'everyone', visible_user_ids: [] };

function formFrom(values: Record<string, unknown>, visibility: VisibilityChange = EVERYONE): DetailForm {
  const form = { venue_type: text(values.venue_type) || 'other', capacity: text(values.capacity), age_restriction: text(values.age_restriction), notes: text(values.notes), visibility } as DetailForm;
  for (const [field] of TEXT_FIELDS) form[field] = text(values[field]);
  return form;
}

const formFromVenue = (venue: CanonicalVenue | null | undefined, answer: Record<string, unknown> = {}, notes = '') =>
  formFrom({ ...(venue ? canonicalToVenueDetail(venue) : {}), address: answer.address || venue?.address, phone: answer.phone || venue?.phone, website: answer.website || venue?.website, notes });

function FactRow({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="text-sm">
      <span className="font-medium text-foreground">{label}: </span>
      <span className="text-muted-foreground">{children}</span>
    </div>
  );
}

function PhoneLink({ value }: { value: unknown }) {
  const href = telHref(text(value));
  return href ? <a className="whitespace-nowrap text-primary hover:underline" href={href}>{text(value)}</a> : <>{text(value)}</>;
}

export interface VenueDetailsSectionProps extends DaySectionProps {
  day: Day;
  days: readonly CopyTargetDay[];
}

export function VenueDetailsSection({ services, tourId, venueId, lightMode, currentUser, allUsers, userPermission, day, days }: VenueDetailsSectionProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const key = ['tourvaneVenueDetails', tourId, venueId];
  const records = useQuery({
    queryKey: key,
    queryFn: async () => (await services.records.TourvaneVenueDetail.filter({ tour_id: tourId, venue_id: venueId }, undefined, 50)) as Detail[],
    refetchInterval: 15_000,
    staleTime: 0,
  });
  const read = useRecordsRead(records, 'tourvane_venue_details');
  const canonical = useCanonicalVenue(day, { showDaysOnly: true });
  const venue = canonical.data ?? null;
  const [form, setForm] = useState<DetailForm | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [fetching, setFetching] = useState(false);
  const [found, setFound] = useState<Record<string, unknown> | null>(null);
  const canEdit = editsDaySheets(userPermission);
  const all = records.data ?? [];
  const details = visibleVenueDetails(all, currentUser.id, userPermission);
  const hiding = all.find((record) => record.visibility_mode === HIDING_RECORD_MODE);

  const refresh = () => queryClient.invalidateQueries({ queryKey: key });
  const openForm = (values: DetailForm, id: string | null = null) => {
    setEditingId(id);
    setForm(values);
  };

  const save = async () => {
    if (!form || !visibilityIsComplete(form.visibility)) return;
    const everyone = form.visibility.visibility_mode === 'everyone';
    const values: Record<string, unknown> = { venue_type: form.venue_type, capacity: wholeNumber(form.capacity), age_restriction: form.age_restriction, notes: form.notes };
    for (const [field] of TEXT_FIELDS) values[field] = form[field];
    const record = { tour_id: tourId, venue_id: venueId, ...values, visibility_mode: form.visibility.visibility_mode, visible_user_ids: everyone ? [] : form.visibility.visible_user_ids };
    const creating = !editingId;
    const id = editingId ?? crypto.randomUUID();
    const before = records.data?.find((detail) => detail.id === editingId) as { latitude?: number | null; longitude?: number | null } | undefined;
    let saved = false;
    try {
      if (editingId) await services.records.TourvaneVenueDetail.update(editingId, record);
      else await services.records.TourvaneVenueDetail.create({ id, ...record });
      saved = true;
    } catch (error) {
      console.error('[VenueDetailsSection] Failed to save venue detail:', errorText(error));
    }
    setForm(null);
    setEditingId(null);
    await refresh();
    if (saved) {
      void geocodeIfMissing({
        address: form.address,
        latitude: before?.latitude,
        longitude: before?.longitude,
        onResolved: async (position) => {
          await services.records.TourvaneVenueDetail.update(id, { latitude: position.lat, longitude: position.lng });
          await refresh();
        },
      });
    }
    if (form.address || form.phone || form.website) {
      const answer = await saveVenueToCache({ venue_name: day.name, city: day.city, country: day.country, address: form.address, phone: form.phone, website: form.website, user_id: currentUser.id });
      if (answer.error) console.warn('[VenueDetailsSection] Venue cache not updated:', answer.error.message);
    }
    if (creating && day.name && day.city) {
      await seedFromDaySheet(queryClient, day, values).catch((error) => console.warn('[VenueDetailsSection] Directory not seeded:', errorText(error)));
    }
  };

  const autoFill = async (refreshFromProvider = false) => {
    let typed: string | null = null;
    const focused = document.activeElement;
    if (focused instanceof HTMLInputElement) {
      typed = focused.value;
      focused.blur();
    }
    const query = autoFillQuery(day.name, day.city, typed);
    if (!query) {
      toast.warning(AUTO_FILL_NEEDS_NAME);
      return;
    }
    if (!refreshFromProvider && venue) {
      openForm(formFromVenue(venue, {}, form?.notes ?? ''));
      return;
    }
    setFetching(true);
    try {
      const { data, error } = await lookupVenue({ venue_name: query.name, city: query.city, country: day.country, skip_cache: refreshFromProvider });
      const answer = (data ?? {}) as Record<string, unknown>;
      if (error) {
        // A missing provider is named so that whoever runs the server knows which setting to make.
        toast.error(failureText(error, 'Could not find venue details. Please enter manually.'));
      } else if (answer.error) {
        toast.error(text(answer.message) || 'Could not find venue details. Please enter manually.');
      } else if (answer.cached && answer.source === 'user') {
        setFound(answer);
      } else {
        openForm(formFromVenue(venue, answer, form?.notes ?? ''));
        if (answer.source === 'google') void seedFromLookup(queryClient, day).catch((failure) => console.warn('[VenueDetailsSection] Directory not seeded:', errorText(failure)));
      }
    } catch (error) {
      console.error('[VenueDetailsSection] Auto-Fill failed:', errorText(error));
      toast.error('Failed to fetch venue details. Please try again.');
    } finally {
      setFetching(false);
    }
  };

  const hideShared = async () => {
    if (!(await confirm({ title: 'Hide venue info', message: 'Hide the shared venue info for this tour date? You can restore it later.', confirmText: 'Hide', cancelText: 'Cancel', destructive: true }))) return;
    await services.records.TourvaneVenueDetail.create({ id: crypto.randomUUID(), tour_id: tourId, venue_id: venueId, visibility_mode: HIDING_RECORD_MODE, visible_user_ids: [] });
    await refresh();
  };

  const restoreShared = async () => {
    if (!hiding) return;
    await services.records.TourvaneVenueDetail.delete(hiding.id);
    await refresh();
  };

  const copyTo = async (detail: Detail, dayIds: string[]) => {
    for (const dayId of dayIds) {
      await services.records.TourvaneVenueDetail.create({ id: crypto.randomUUID(), tour_id: tourId, venue_id: dayId, address: detail.address, phone: detail.phone, website: detail.website, notes: detail.notes });
    }
    await queryClient.invalidateQueries({ queryKey: ['tourvaneVenueDetails'] });
  };

  const remove = async (id: string) => {
    if (!(await confirm({ title: 'Delete Venue Detail', message: 'Delete this venue detail?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    await services.records.TourvaneVenueDetail.delete(id);
    await refresh();
  };

  const openTechSpec = async (address: string) => {
    try {
      await openFile(webHref(address) ?? (await getSignedStorageUrl(address)), 'Venue tech spec.pdf');
    } catch (error) {
      toast.error('Could not open venue tech spec: ' + errorText(error));
    }
  };

  const website = (value: unknown) => {
    const href = webHref(/^http/i.test(text(value)) ? text(value) : 'https://' + text(value));
    return href ? (
      <a className="text-primary hover:underline" href={href} target="_blank" rel="noreferrer">
        <WithWrapPoints text={text(value)} />
      </a>
    ) : (
      text(value)
    );
  };

  const sharedCard = venue && (
    <div data-testid="shared-venue-card" className="space-y-2 rounded-lg border border-border bg-surface-raised p-3">
      {venue.address && (
        <FactRow label="Address">
          {venue.address} <NavigateButton compact address={venue.address} latitude={venue.latitude ?? null} longitude={venue.longitude ?? null} destinationLabel={venue.name ?? undefined} />
        </FactRow>
      )}
      {venue.capacity != null && (
        <FactRow label="Capacity">
          {Number(venue.capacity).toLocaleString()}
          {venue.cap_band && ' (' + venue.cap_band + ')'}
          {venue.capacity_notes && <em> {venue.capacity_notes}</em>}
        </FactRow>
      )}
      {venue.venue_type && <FactRow label="Venue Type">{venueTypeOf(venue.venue_type).label}</FactRow>}
      {venue.website && <FactRow label="Website">{website(venue.website)}</FactRow>}
      {venue.tech_specs_url && (
        <FactRow label="Tech Spec">
          <button type="button" className="text-primary hover:underline" onClick={() => void openTechSpec(String(venue.tech_specs_url))}>
            Open venue tech spec (PDF)
          </button>
        </FactRow>
      )}
      {venue.loading_dock_info && <FactRow label="Loading Dock">{venue.loading_dock_info}</FactRow>}
      {venue.parking_info && <FactRow label="Parking">{venue.parking_info}</FactRow>}
      {venue.wifi_info && <FactRow label="WiFi">{venue.wifi_info}</FactRow>}
      {venue.stage_dimensions && <FactRow label="Stage Dimensions">{venue.stage_dimensions}</FactRow>}
      {venue.power_info && <FactRow label="Power">{venue.power_info}</FactRow>}
      {venue.curfew && <FactRow label="Curfew">{venue.curfew}</FactRow>}
      {venue.age_restriction && <FactRow label="Age Restriction">{ageRestrictionLabel(venue.age_restriction)}</FactRow>}
      {venue.production_office_phone && <FactRow label="Production Office"><PhoneLink value={venue.production_office_phone} /></FactRow>}
      {venue.box_office_phone && <FactRow label="Box Office"><PhoneLink value={venue.box_office_phone} /></FactRow>}
      {(venue.accessibility_notes || venue.accessibility_url) && (
        <FactRow label="Accessibility">
          {venue.accessibility_notes}{' '}
          {webHref(venue.accessibility_url) && (
            <a className="text-primary hover:underline" href={webHref(venue.accessibility_url) ?? undefined} target="_blank" rel="noreferrer">
              Venue accessibility info
            </a>
          )}
        </FactRow>
      )}
      {canEdit && (
        <div className="flex flex-wrap gap-2 pt-1">
          <Button variant="secondary" size="sm" onClick={() => void hideShared()}>
            <EyeOff className="mr-1 h-4 w-4" aria-hidden="true" />
            Hide venue info
          </Button>
          <Button variant="secondary" size="sm" onClick={() => openForm(formFromVenue(venue))}>
            Override for this tour
          </Button>
        </div>
      )}
      <p className="text-xs text-muted-foreground">Shared info from the Tourvane venue database. Override for this tour saves your edits without changing the shared record.</p>
    </div>
  );

  const detailCard = (detail: Detail) => (
    <li key={detail.id} data-testid="venue-detail-card" className="space-y-1 rounded-lg border border-border bg-surface-raised p-3">
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0 space-y-1">
          {text(detail.address) && (
            <FactRow label="Address">
              {text(detail.address)}{' '}
              <NavigateButton
                compact
                address={text(detail.address)}
                latitude={typeof detail.latitude === 'number' ? detail.latitude : null}
                longitude={typeof detail.longitude === 'number' ? detail.longitude : null}
                destinationLabel={day.name}
                onCoordsResolved={(coords) => services.records.TourvaneVenueDetail.update(detail.id, coords)}
              />
            </FactRow>
          )}
          {text(detail.phone) && <FactRow label="Phone"><PhoneLink value={detail.phone} /></FactRow>}
          {text(detail.website) && <FactRow label="Website">{website(detail.website)}</FactRow>}
          {text(detail.venue_type) && <FactRow label="Venue Type">{venueTypeOf(detail.venue_type).label}</FactRow>}
          {detail.capacity != null && text(detail.capacity) !== '' && <FactRow label="Capacity">{Number(detail.capacity).toLocaleString()}</FactRow>}
          {text(detail.age_restriction) && <FactRow label="Age Restriction">{ageRestrictionLabel(detail.age_restriction)}</FactRow>}
          {text(detail.stage_dimensions) && <FactRow label="Stage Dimensions">{text(detail.stage_dimensions)}</FactRow>}
          {text(detail.production_office_phone) && <FactRow label="Production Office"><PhoneLink value={detail.production_office_phone} /></FactRow>}
          {text(detail.box_office_phone) && <FactRow label="Box Office"><PhoneLink value={detail.box_office_phone} /></FactRow>}
          {text(detail.parking_info) && <FactRow label="Parking">{text(detail.parking_info)}</FactRow>}
          {text(detail.wifi_info) && <FactRow label="WiFi">{text(detail.wifi_info)}</FactRow>}
          {text(detail.power_info) && <FactRow label="Power">{text(detail.power_info)}</FactRow>}
          {text(detail.loading_dock_info) && <FactRow label="Loading Dock">{text(detail.loading_dock_info)}</FactRow>}
          {text(detail.notes) && <RichTextDisplay content={text(detail.notes)} className="text-sm" />}
        </div>
        {canEdit && (
          <div className="flex shrink-0 items-center">
            <CopyToDatesDialog venues={days} currentVenueId={venueId} onCopy={(ids) => copyTo(detail, ids)} />
            <EditDeleteButtons
              onEdit={() =>
                openForm(
                  formFrom(detail, { visibility_mode: detail.visibility_mode === 'selected_users' ? 'selected_users' : 'everyone', visible_user_ids: Array.isArray(detail.visible_user_ids) ? detail.visible_user_ids.map(String) : [] }),
                  detail.id,
                )
              }
              onDelete={() => void remove(detail.id)}
            />
          </div>
        )}
      </div>
    </li>
  );

  const formView = form && (
    <div data-testid="venue-detail-form" className="space-y-3 rounded-xl border border-border p-3">
      <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
        {TEXT_FIELDS.slice(0, 3).map(([field, label, placeholder]) => (
          <TextField key={field} id={'venue-' + field} label={label} placeholder={placeholder || undefined} value={form[field]} onChange={(value) => setForm({ ...form, [field]: value })} />
        ))}
        <SelectField id="venue-type" label="Venue Type" value={form.venue_type} options={VENUE_TYPES} onChange={(venue_type) => setForm({ ...form, venue_type })} />
        <TextField id="venue-capacity" label="Capacity" type="number" value={form.capacity} onChange={(capacity) => setForm({ ...form, capacity })} />
        <SelectField id="venue-age" label="Age Restriction" value={form.age_restriction} options={AGE_RESTRICTIONS} placeholder="Select..." onChange={(age_restriction) => setForm({ ...form, age_restriction })} />
        {TEXT_FIELDS.slice(3).map(([field, label]) => (
          <TextField key={field} id={'venue-' + field} label={label} value={form[field]} onChange={(value) => setForm({ ...form, [field]: value })} />
        ))}
      </div>
      <div className="space-y-1">
        <Label>Notes</Label>
        <RichTextEditor value={form.notes} onChange={(notes) => setForm({ ...form, notes })} lightMode={lightMode} />
      </div>
      <VisibilitySelector visibilityMode={form.visibility.visibility_mode} visibleUserIds={form.visibility.visible_user_ids} onChange={(visibility) => setForm({ ...form, visibility })} selectableUsers={selectableUsersOf(allUsers)} lightMode={lightMode} />
      <div className="flex justify-end gap-2">
        <Button variant="secondary" size="sm" onClick={() => (setForm(null), setEditingId(null))}>
          Cancel
        </Button>
        <Button size="sm" onClick={() => void save()}>
          {editingId ? 'Update' : 'Add'}
        </Button>
      </div>
    </div>
  );

  return (
    <div className="space-y-3" data-testid="venue-details">
      {canEdit && !form && (
        <div className="flex flex-wrap justify-end gap-2">
          <Button variant="secondary" size="sm" disabled={fetching} onClick={() => void autoFill(false)}>
            <Wand2 className="mr-1 h-4 w-4" aria-hidden="true" />
            {fetching ? 'Fetching...' : 'Auto-Fill'}
          </Button>
          <Button size="sm" onClick={() => openForm(formFrom({}))}>
            <Plus className="mr-1 h-4 w-4" aria-hidden="true" />
            Add
          </Button>
        </div>
      )}
      {formView}
      {details.length > 0 ? (
        <ul className="space-y-2">{details.map(detailCard)}</ul>
      ) : form ? null : read.state !== 'ready' ? (
        <ListReadNotice read={read} loadingText="Loading venue details..." what="the venue details" />
      ) : venue && !hiding ? (
        sharedCard
      ) : (
        <div className="space-y-2">
          <p className="text-sm text-muted-foreground">No venue details yet</p>
          {canEdit && hiding && venue && (
            <Button variant="secondary" size="sm" onClick={() => void restoreShared()}>
              Restore shared venue info
            </Button>
          )}
        </div>
      )}
      <Dialog open={found !== null} onOpenChange={(open) => !open && setFound(null)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Venue Info Found</DialogTitle>
          </DialogHeader>
          <p className="text-sm text-foreground">We found venue details saved by another user. Would you like to use this information?</p>
          <div className="space-y-1 text-sm text-muted-foreground">
            {text(found?.address) && <p>{'Address: ' + text(found?.address)}</p>}
            {text(found?.phone) && <p>{'Phone: ' + text(found?.phone)}</p>}
            {text(found?.website) && <p>{'Website: ' + text(found?.website)}</p>}
          </div>
          <DialogFooter>
            <Button variant="secondary" size="sm" onClick={() => (setFound(null), void autoFill(true))}>
              <RefreshCw className="mr-1 h-4 w-4" aria-hidden="true" />
              Refresh from Google
            </Button>
            <Button size="sm" onClick={() => (openForm(formFromVenue(venue, found ?? {}, form?.notes ?? '')), setFound(null))}>
              Use This Info
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}
