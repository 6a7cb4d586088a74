// The day sheet's hotels: the stays covering the day (entered here or on an earlier date), with hiding for one
// date, copying to other dates, the hotel form and each hotel's distance from the venue.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Plus } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { parseLocalDate } from '../../foundation/dateUtils';
import { Button } from '../../foundation/ui/button';
import { ListReadNotice } from '../../foundation/ui/readFailed';
import { useRecordsRead } from '../../app/sync/useFirstPullPending';
import { CopyToDatesDialog } from '../../daysheets/CopyToDatesDialog';
import type { SelectableUser } from '../../daysheets/visibility/VisibilitySelector';
import { editsDaySheets, visibleDayRecords, visibleVenueDetails } from '../../daysheets/visibility/dayRecordVisibility';
import { RichTextDisplay } from '../../documents/richtext';
import type { ShowDateRecord, StayRecord, TourRecord } from '../../store/entityMap';
import { NavigateButton } from '../maps/NavigateButton';
import { copiedStay } from '../stays/copyStay';
import { newStayForm, stayFormFromRecord, stayRecordFromForm, type StayFormValues } from '../stays/stayForm';
import { excludedDatesOf, hiddenStaysForDay, staysForDay, type StayOfDay } from '../stays/staysForDay';
import { EditDeleteButtons } from './EditDeleteButtons';
import { HotelDistance } from './HotelDistance';
import { StayForm } from './StayForm';
import { useTravelStore } from './travelStore';
import { useDayVenueDetails, useShowDate } from './dayQueries';

export interface AccommodationSectionProps {
  tour: Pick<TourRecord, 'budget_currency'> | null | undefined;
  tourId: string;
  venueId: string;
  lightMode: boolean;
  venues: readonly ShowDateRecord[];
  currentUser: { id?: string | null; email?: string | null } | null | undefined;
  allUsers: readonly SelectableUser[];
  userPermission: string | null | undefined;
  currentVenueDate: string | null | undefined;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function shortDate(value: unknown): string {
  const date = typeof value === 'string' && value ? parseLocalDate(value) : undefined;
  return date && !Number.isNaN(date.getTime()) ? date.toLocaleDateString() : '';
}

export function AccommodationSection(props: AccommodationSectionProps) {
  const { tourId, venueId, currentVenueDate: date, userPermission, lightMode } = props;
  const store = useTravelStore();
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const canEdit = editsDaySheets(userPermission);
  const userId = props.currentUser?.id ?? null;
  const staysKey = ['tourvaneAccommodationAll', tourId];

  const stays = useQuery({
    queryKey: staysKey,
    queryFn: () => store.stays.filter({ tour_id: tourId }, null, 200),
    staleTime: 0,
    refetchInterval: 15_000,
  });
  const read = useRecordsRead(stays, 'accommodations');
  const details = useDayVenueDetails(store, tourId, venueId);
  const showDate = useShowDate(store, venueId);
  const [editor, setEditor] = useState<{ stay: StayRecord | null; values: StayFormValues } | null>(null);

  const all = stays.data ?? [];
  const shown = visibleDayRecords(staysForDay(all, venueId, date), userId, userPermission);
  const hidden = visibleDayRecords(hiddenStaysForDay(all, venueId, date), userId, userPermission);
  const venueAddress = String(visibleVenueDetails(details.data ?? [], userId, userPermission)[0]?.address || showDate.data?.address || '');
  const selectableUsers = props.allUsers.map((user) => ({ ...user, permission_level: user.permission_level || user.role || 'viewer' }));

  const refresh = () => queryClient.invalidateQueries({ queryKey: staysKey });
  const putInList = (stay: StayRecord) => queryClient.setQueryData<StayRecord[]>(staysKey, (list = []) => [...list.filter((other) => other.id !== stay.id), stay]);

  const write = async (id: string, changes: Partial<StayRecord>) => {
    try {
      putInList(await store.stays.update(id, changes));
    } catch (error) {
      console.error('[AccommodationSection] Update failed:', errorText(error));
    }
    void refresh();
  };
  const hideHere = (stay: StayRecord) => date && write(stay.id, { excluded_dates: [...excludedDatesOf(stay), date].join(',') });
  const unhide = (stay: StayRecord) => write(stay.id, { excluded_dates: excludedDatesOf(stay).filter((day) => day !== date).join(',') });

  const remove = async (stay: StayRecord) => {
    const sure = await confirm({
      title: 'Delete Accommodation',
      message: 'This will remove the accommodation from all dates in the stay. Continue?',
      confirmText: 'Delete',
      cancelText: 'Cancel',
      destructive: true,
    });
    if (!sure) return;
    try {
      await store.stays.delete(stay.id);
    } catch (error) {
      console.error('[AccommodationSection] Delete failed:', errorText(error));
    }
    queryClient.setQueryData<StayRecord[]>(staysKey, (list = []) => list.filter((other) => other.id !== stay.id));
    void refresh();
  };

  const copyTo = async (stay: StayRecord, dayIds: string[]) => {
    for (const dayId of dayIds) {
      const day = props.venues.find((venue) => venue.id === dayId);
      if (!day) continue;
      try {
        await store.stays.create(copiedStay(stay, day));
      } catch (error) {
        console.error('[AccommodationSection] Copy failed:', errorText(error));
      }
    }
    void refresh();
  };

  const save = async (form: StayFormValues) => {
    const record = stayRecordFromForm(form, tourId, venueId);
    let saved: StayRecord;
    try {
      saved = editor?.stay ? await store.stays.update(editor.stay.id, record) : await store.stays.create(record);
    } catch (error) {
      console.error('[AccommodationSection] Save failed:', errorText(error));
      return;
    }
    putInList(saved);
    void refresh();
    setEditor(null);
    void store.geocodeIfMissing({
      address: saved.address,
      latitude: saved.latitude,
      longitude: saved.longitude,
      onResolved: async ({ lat, lng }) => {
        putInList(await store.stays.update(saved.id, { latitude: lat, longitude: lng }));
        void refresh();
      },
    });
  };

  const card = (stay: StayOfDay) => (
    <li key={stay.id} className="rounded-lg border border-border bg-surface p-3 text-sm text-foreground" data-testid="stay">
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0 space-y-0.5">
          <p className="font-medium">{stay.property_name || 'Accommodation'}</p>
          {stay.address && (
            <div className="flex items-center gap-1">
              <span className="text-muted-foreground">{stay.address}</span>
              <NavigateButton
                compact
                address={String(stay.address)}
                latitude={stay.latitude}
                longitude={stay.longitude}
                destinationLabel={String(stay.property_name ?? '')}
                title={'Navigate to ' + String(stay.property_name || stay.address)}
                onCoordsResolved={({ latitude, longitude }) => store.stays.update(stay.id, { latitude, longitude }).catch(() => undefined)}
              />
            </div>
          )}
          <HotelDistance hotelAddress={stay.address} venueAddress={venueAddress} budgetCurrency={String(props.tour?.budget_currency || 'GBP')} lightMode={lightMode} />
          {stay.phone && (
            <p className="flex gap-2">
              <a className="whitespace-nowrap text-primary hover:underline" href={'tel:' + stay.phone}>
                {stay.phone}
              </a>
              <a className="text-primary hover:underline" href={'sms:' + stay.phone}>
                Message
              </a>
            </p>
          )}
          {stay.booking_reference && <p>{'Ref: ' + stay.booking_reference}</p>}
          {(stay.check_in_date || stay.check_out_date || stay.number_of_rooms) && (
            <p className="text-muted-foreground">
              {(stay.check_in_date || stay.check_out_date) && shortDate(stay.check_in_date) + ' → ' + shortDate(stay.check_out_date)}
              {typeof stay.number_of_rooms === 'number' && ' · ' + stay.number_of_rooms + ' room' + (stay.number_of_rooms > 1 ? 's' : '')}
            </p>
          )}
          {stay.isInherited && <p className="text-xs italic text-muted-foreground">(Staying here from previous date)</p>}
          {stay.notes && <RichTextDisplay content={String(stay.notes)} />}
        </div>
        {canEdit && (
          <div className="flex shrink-0 items-center gap-1">
            {stay.isInherited ? (
              <Button variant="outline" size="sm" onClick={() => void hideHere(stay)}>
                Hide from this date
              </Button>
            ) : (
              <>
                <CopyToDatesDialog venues={props.venues} currentVenueId={venueId} onCopy={(ids) => copyTo(stay, ids)} />
                <EditDeleteButtons onEdit={() => setEditor({ stay, values: stayFormFromRecord(stay) })} onDelete={() => void remove(stay)} />
              </>
            )}
          </div>
        )}
      </div>
    </li>
  );

  return (
    <div className="space-y-3">
      {shown.length === 0 && <ListReadNotice read={read} loadingText="Loading accommodation..." what="the accommodation" />}
      {read.state === 'ready' && shown.length === 0 && !editor && <p className="text-sm text-muted-foreground">No accommodation yet</p>}
      {shown.length > 0 && <ul className="space-y-2">{shown.map(card)}</ul>}
      {hidden.length > 0 && (
        <ul className="space-y-1">
          {hidden.map((stay) => (
            <li key={stay.id} className="flex items-center justify-between gap-2 text-sm text-muted-foreground" data-testid="hidden-stay">
              <span>{(stay.property_name || 'Accommodation') + ' (hidden from this date)'}</span>
              {canEdit && (
                <Button variant="ghost" size="sm" onClick={() => void unhide(stay)}>
                  Unhide
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      {editor && (
        <StayForm
          initial={editor.values}
          editing={editor.stay !== null}
          place={showDate.data}
          selectableUsers={selectableUsers}
          lightMode={lightMode}
          onSave={save}
          onCancel={() => setEditor(null)}
        />
      )}
      {canEdit && !editor && (
        <Button variant="outline" size="sm" onClick={() => setEditor({ stay: null, values: newStayForm(date) })}>
          <Plus className="h-4 w-4" aria-hidden="true" />
          Add
        </Button>
      )}
    </div>
  );
}
