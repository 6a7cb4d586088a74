// Saving a leg from the form: the leg itself, its schedule item, then its vehicles. Only a failure of the leg's
// own write fails the save; the later steps log what went wrong and leave the leg as stored.
import type { TravelLegRecord } from '../../store/entityMap';
import { legRecordFromForm, type LegFormValues, type LegSaveContext } from '../legs/legForm';
import { linkLegScheduleItem, type LinkOutcome } from '../legs/linkLegScheduleItem';
import type { TravelStore } from './travelStore';

export interface SavedLeg {
  leg: TravelLegRecord;
  link: LinkOutcome;
  /** The vehicle steps changed the leg's times (the leg list and the schedule need reading again). */
  timesChanged: boolean;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Runs the vehicle steps of a saved leg; answers whether its times may have changed. */
async function saveLegVehicles(leg: TravelLegRecord, form: LegFormValues, store: TravelStore): Promise<boolean> {
  const routing = store.vehicleRouting;
  if (!routing) return false;
  try {
    const { addedIds } = await routing.syncLegVehicles(leg.id, form.vehicle_ids, {
      avoid_tolls: form.leg_avoid_tolls,
      avoid_motorways: form.leg_avoid_motorways,
      avoid_ferries: form.leg_avoid_ferries,
    });
    const rows = await store.legVehicles.filter({ travel_info_id: leg.id });
    const toRoute = rows.filter((row) => addedIds.includes(row.id) || !row.route_polyline).map((row) => row.id);
    if (toRoute.length > 0) {
      try {
        await routing.routeLegVehicles(leg, toRoute);
      } catch (error) {
        console.error('[TourvaneTravelInfo] Auto-routing failed:', errorText(error));
      }
      return true;
    }
    if (rows.some((row) => typeof row.route_duration_sec === 'number')) {
      try {
        await routing.syncLegTimes(leg.id);
        return true;
      } catch (error) {
        console.error('[TourvaneTravelInfo] Standalone time sync failed:', errorText(error));
      }
    }
  } catch (error) {
    console.error('[TourvaneTravelInfo] Vehicle assignment sync failed:', errorText(error));
  }
  return false;
}

export async function saveLegFromForm(form: LegFormValues, editingId: string | null, context: LegSaveContext, store: TravelStore): Promise<SavedLeg> {
  const record = legRecordFromForm(form, context);
  const leg = editingId ? await store.legs.update(editingId, record) : await store.legs.create(record);
  let link: LinkOutcome = { action: 'none' };
  try {
    link = await linkLegScheduleItem(leg, leg.id, { scheduleItems: store.scheduleItems, legs: store.legs });
  } catch (error) {
    console.error('[TourvaneTravelInfo] Could not link the schedule item:', errorText(error));
  }
  const linked = link.action === 'created' ? { ...leg, linked_schedule_item_id: link.itemId } : leg;
  const timesChanged = await saveLegVehicles(linked, form, store);
  return { leg: linked, link, timesChanged };
}

/** The leg's vehicle choice as the form shows it when editing: fleet ids, avoidances and routed duration. */
export async function loadLegVehicles(legId: string, form: LegFormValues, store: TravelStore): Promise<LegFormValues> {
  try {
    const rows = await store.legVehicles.filter({ travel_info_id: legId });
    if (rows.length === 0) return form;
    const first = rows[0]!;
    const next: LegFormValues = {
      ...form,
      vehicle_ids: rows.map((row) => String(row.tour_fleet_id)),
      leg_avoid_tolls: first.avoid_tolls === true,
      leg_avoid_motorways: first.avoid_motorways === true,
      leg_avoid_ferries: first.avoid_ferries === true,
    };
    const routed = rows.map((row) => row.route_duration_sec).filter((seconds): seconds is number => typeof seconds === 'number');
    if (rows.some((row) => row.route_polyline) && routed.length > 0) next.estimated_duration_minutes = Math.round(Math.max(...routed) / 60);
    return next;
  } catch (error) {
    console.error('[TourvaneTravelInfo] Could not load existing vehicle assignments:', errorText(error));
    return form;
  }
}
