// The day sheet's travel legs: the cards of the day's legs the user may see, and for editors the leg form,
// editing and deleting (with the leg's schedule item when the user wants).
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Plus } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { ListReadNotice } from '../../foundation/ui/readFailed';
import { useRecordsRead } from '../../app/sync/useFirstPullPending';
import { editsDaySheets, visibleDayRecords, visibleVenueDetails } from '../../daysheets/visibility/dayRecordVisibility';
import type { SelectableUser } from '../../daysheets/visibility/VisibilitySelector';
import { RichTextDisplay } from '../../documents/richtext';
import type { StayRecord, TravelLegRecord } from '../../store/entityMap';
import { NavigateButton } from '../maps/NavigateButton';
import { travelModeIcon } from '../travelModes';
import { hotelFill, lastHotelFill, venueFill } from '../legs/legFills';
import { EMPTY_LEG_FORM, formatLegDuration, legFormFromRecord, type FleetVehicle, type LegFormValues } from '../legs/legForm';
import { sortLegs } from '../legs/legOrder';
import { EditDeleteButtons } from './EditDeleteButtons';
import { LegForm, type LegFormPlaces } from './LegForm';
import { loadLegVehicles, type SavedLeg } from './saveLeg';
import { useDayVenueDetails, useShowDate } from './dayQueries';
import { useTravelStore } from './travelStore';
import { toast } from '../../foundation/ui/toaster';

export interface TravelInfoSectionProps {
  tourId: string;
  venueId: string;
  date: string | null | undefined;
  lightMode: boolean;
  allUsers: readonly SelectableUser[];
  currentUser: { id?: string | null; email?: string | null } | null | undefined;
  userPermission: string | null | undefined;
}

const FIFTEEN_SECONDS = 15_000;
const NO_FLEET: FleetVehicle[] = [];
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function when(label: string, time: unknown, zone: unknown, offset: unknown): string | null {
  if (!time) return null;
  return label + ': ' + String(time) + ' ' + String(zone ?? '') + ' (' + String(offset ?? 'day_of').replace(/_/g, ' ') + ')';
}

function LegCard({ leg, canEdit, lightMode, tourId, onEdit, onDelete }: { leg: TravelLegRecord; canEdit: boolean; lightMode: boolean; tourId: string; onEdit: () => void; onDelete: () => void }) {
  const store = useTravelStore();
  const Icon = travelModeIcon(leg.travel_type);
  const Strip = store.vehicleRouting?.LegVehiclesStrip;
  const destination = leg.destination_address || leg.destination_name || '';
  const label = leg.destination_name || leg.destination_address || '';
  const difference = typeof leg.timezone_difference === 'number' ? leg.timezone_difference : null;
  const openDocument = async () => {
    try {
      await store.openStoredFile(String(leg.file_url), String(leg.file_name ?? ''));
    } catch (error) {
      console.error('[TourvaneTravelInfo] Could not open the travel document:', errorText(error));
      toast.error('Could not open file: ' + errorText(error));
    }
  };
  return (
    <li className="rounded-lg border border-border bg-surface p-3" data-testid="travel-leg">
      <div className="flex items-start gap-3">
        <Icon className="mt-0.5 h-5 w-5 shrink-0 text-primary" aria-hidden="true" />
        <div className="min-w-0 flex-1 space-y-0.5 text-sm text-foreground">
          {leg.travel_type === 'flight' && leg.flight_number && (
            <p className="font-medium">
              {[leg.airline_name, leg.flight_number].filter(Boolean).join(' ')}
              {leg.booking_reference && <span className="ml-2 text-muted-foreground">{'Ref: ' + leg.booking_reference}</span>}
            </p>
          )}
          {leg.origin_name && leg.destination_name && <p className="font-medium">{leg.origin_name + ' → ' + leg.destination_name}</p>}
          {when('Depart', leg.departure_time, leg.departure_timezone, leg.departure_date_offset) && <p>{when('Depart', leg.departure_time, leg.departure_timezone, leg.departure_date_offset)}</p>}
          {when('Arrive', leg.arrival_time, leg.arrival_timezone, leg.arrival_date_offset) && <p>{when('Arrive', leg.arrival_time, leg.arrival_timezone, leg.arrival_date_offset)}</p>}
          {typeof leg.estimated_duration_minutes === 'number' && (
            <p className="text-muted-foreground">
              {'Est. duration: ' + formatLegDuration(leg.estimated_duration_minutes)}
              {difference !== null && ' (Time diff: ' + (difference > 0 ? '+' : '') + difference + 'h)'}
            </p>
          )}
          {leg.details && <RichTextDisplay content={String(leg.details)} />}
          {leg.file_url && (
            <button type="button" className="text-primary underline-offset-2 hover:underline" onClick={() => void openDocument()}>
              {'📎 ' + String(leg.file_name || 'Travel document')}
            </button>
          )}
        </div>
        <div className="flex shrink-0 items-center gap-1">
          {destination && (
            <NavigateButton
              compact
              address={destination}
              latitude={leg.destination_latitude}
              longitude={leg.destination_longitude}
              destinationLabel={label}
              title={'Navigate to ' + label}
              onCoordsResolved={({ latitude, longitude }) =>
                store.legs.update(leg.id, { destination_latitude: latitude, destination_longitude: longitude }).catch(() => undefined)
              }
            />
          )}
          {canEdit && <EditDeleteButtons onEdit={onEdit} onDelete={onDelete} />}
        </div>
      </div>
      {Strip && <Strip travelInfo={leg} tourId={tourId} lightMode={lightMode} />}
    </li>
  );
}

export function TravelInfoSection({ tourId, venueId, date, lightMode, allUsers, currentUser, userPermission }: TravelInfoSectionProps) {
  const store = useTravelStore();
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const canEdit = editsDaySheets(userPermission);
  const userId = currentUser?.id ?? null;
  const legsKey = ['tourvaneTravelInfo', tourId, venueId];
  const scheduleKey = ['tourvaneSchedule', tourId, venueId];

  const legsQuery = useQuery({
    queryKey: legsKey,
    queryFn: () => store.legs.filter({ tour_id: tourId, venue_id: venueId }, null, 50),
    staleTime: 0,
    refetchInterval: FIFTEEN_SECONDS,
  });
  const read = useRecordsRead(legsQuery, 'tourvane_travel_info');
  const details = useDayVenueDetails(store, tourId, venueId);
  const showDate = useShowDate(store, venueId);
  const stays = useQuery({
    queryKey: ['tourvaneAccommodationAll', tourId],
    queryFn: () => store.stays.filter({ tour_id: tourId }, null, 200),
  });
  const fleet = useQuery({ queryKey: ['tourFleet', tourId], queryFn: () => store.fleet.filter({ tour_id: tourId }), staleTime: 60_000 });

  const [editor, setEditor] = useState<{ id: string | null; values: LegFormValues; opening: number } | null>(null);
  const legs = sortLegs(visibleDayRecords(legsQuery.data ?? [], userId, userPermission));
  const venueDetails = visibleVenueDetails(details.data ?? [], userId, userPermission);
  const allStays: StayRecord[] = stays.data ?? [];
  const places: LegFormPlaces = {
    venue: venueFill(venueDetails, showDate.data),
    hotel: hotelFill(allStays, venueId, date),
    lastHotel: lastHotelFill(allStays, date),
    venueLocation: String(venueDetails[0]?.address || showDate.data?.name || showDate.data?.city || ''),
  };
  const selectableUsers = allUsers.map((user) => ({ ...user, permission_level: user.permission_level || user.role || 'viewer' }));

  const refreshLegs = () => queryClient.invalidateQueries({ queryKey: legsKey });
  const refreshSchedule = () => queryClient.invalidateQueries({ queryKey: scheduleKey });
  const putInList = (leg: TravelLegRecord) =>
    queryClient.setQueryData<TravelLegRecord[]>(legsKey, (list = []) => [...list.filter((other) => other.id !== leg.id), leg]);

  const onSaved = ({ leg, link, timesChanged }: SavedLeg) => {
    putInList(leg);
    void refreshLegs();
    if (link.action !== 'none' || timesChanged) void refreshSchedule();
    setEditor(null);
  };
  const onDocumentRead = (leg: TravelLegRecord) => {
    putInList(leg);
    void refreshLegs();
    void refreshSchedule();
    setEditor(null);
  };

  const openEditor = async (leg: TravelLegRecord) => {
    const opening = Date.now();
    const values = legFormFromRecord(leg);
    setEditor({ id: leg.id, values, opening });
    const withVehicles = await loadLegVehicles(leg.id, values, store);
    setEditor((current) => (current?.opening === opening ? { ...current, values: withVehicles, opening: opening + 1 } : current));
  };

  const deleteLeg = async (leg: TravelLegRecord) => {
    const sure = await confirm({ title: 'Delete Travel Info', message: 'Delete this travel info?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true });
    if (!sure) return;
    if (leg.linked_schedule_item_id) {
      const alsoItem = await confirm({ title: 'Delete Schedule Item', message: 'Also delete the linked schedule item?', confirmText: 'Yes, Delete', cancelText: 'No, Keep It', destructive: true });
      if (alsoItem) {
        try {
          await store.scheduleItems.delete(leg.linked_schedule_item_id);
        } catch (error) {
          console.warn('[TourvaneTravelInfo] Schedule item already deleted or not found', errorText(error));
        }
        void refreshSchedule();
      }
    }
    try {
      await store.legs.delete(leg.id);
    } catch (error) {
      console.error('[TourvaneTravelInfo] Delete failed:', errorText(error));
    }
    queryClient.setQueryData<TravelLegRecord[]>(legsKey, (list = []) => list.filter((other) => other.id !== leg.id));
    void refreshLegs();
  };

  return (
    <div className="space-y-3">
      {legs.length === 0 && <ListReadNotice read={read} loadingText="Loading travel info..." what="the travel info" />}
      {read.state === 'ready' && legs.length === 0 && !editor && <p className="text-sm text-muted-foreground">No travel info yet</p>}
      {legs.length > 0 && (
        <ul className="space-y-2">
          {legs.map((leg) => (
            <LegCard key={leg.id} leg={leg} canEdit={canEdit} lightMode={lightMode} tourId={tourId} onEdit={() => void openEditor(leg)} onDelete={() => void deleteLeg(leg)} />
          ))}
        </ul>
      )}
      {editor && (
        <LegForm
          key={editor.id + ':' + editor.opening}
          initial={editor.values}
          editingId={editor.id}
          tourId={tourId}
          venueId={venueId}
          date={date}
          currentUser={currentUser}
          selectableUsers={selectableUsers}
          fleet={(fleet.data as FleetVehicle[] | undefined) ?? NO_FLEET}
          places={places}
          lightMode={lightMode}
          onSaved={onSaved}
          onDocumentRead={onDocumentRead}
          onCancel={() => setEditor(null)}
        />
      )}
      {canEdit && !editor && (
        <Button variant="outline" size="sm" onClick={() => setEditor({ id: null, values: EMPTY_LEG_FORM, opening: Date.now() })}>
          <Plus className="h-4 w-4" aria-hidden="true" />
          Add Travel Info
        </Button>
      )}
    </div>
  );
}
