// The two ways a tour is created from the dialog: `createTour` (the budgeting tour list) and
// `handleCreateTour` (the artist page). Both write the tour first, then its module links (`linkNewTour`,
// as every other way of creating a tour does) and the records that go with it; a failure after the tour
// leaves it with what was written until then. Both give the tour's notes to the assistant, as the dialog
// promises, and say so when it could not read them (its model unset, or a failure).

import { notSetUpText } from '../../foundation/feedback/providerSetup';
import type { Entities } from '../../store/entities';
import type { TourRecord } from '../../store/entityMap';
import { incomeSplitOf, venueIncomeDescription, venueToIncomeRecord } from '../../scenarios/venueIncome';
import { defaultScenarioId } from '../../budget/model/defaultScenarioId';
import { linkNewTour } from '../../teams/artists/moduleLinks';
import {
  type CreateTourData,
  type CrewAdjustment,
  type CrewMemberLike,
  NOTES_ANSWER_SCHEMA,
  adjustmentFor,
  artistPageDays,
  crewDayCounts,
  crewLinesFor,
  notesPrompt,
} from './tourCreation';

type CreationEntities = Pick<
  Entities,
  'Artist' | 'Tour' | 'BudgetScenario' | 'Income' | 'TourvaneTourDate' | 'CrewMember' | 'SalaryLineItem' | 'BudgetLineItem' | 'TourModuleLink'
>;

export interface TourCreationServices {
  entities: CreationEntities;
  /** The signed-in user's e-mail (an artist a flow creates is theirs). */
  currentUserEmail(): Promise<string | null>;
  invokeLLM(args: { prompt: string; response_json_schema: unknown }): Promise<unknown>;
  invalidate(queryKey: readonly unknown[]): void;
  confirm(message: string): Promise<boolean>;
  /** Shows the user a note about the creation that needs no answer. */
  notify(text: string): void;
  makeId(): string;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function tourFields(data: CreateTourData): Record<string, unknown> {
  // eslint-disable-next-line @typescript-eslint/no-unused-vars
  const { venues, selectedCrew, ...fields } = data;
  return fields;
}

/** The crew lines of the chosen crew; one failing member is logged and the others go on. */
async function createCrewLines(
  services: TourCreationServices,
  tourId: string,
  scenarioId: string | null,
  data: CreateTourData,
  adjustments: readonly CrewAdjustment[] | null,
  onFailure: 'continue' | 'stop',
): Promise<void> {
  const allCrew = (await services.entities.CrewMember.list()) as CrewMemberLike[];
  const counts = crewDayCounts(data.venues);
  for (const crewId of data.selectedCrew) {
    const crew = allCrew.find((member) => member.id === crewId);
    if (!crew) continue;
    try {
      let { showDays, travelDays } = counts;
      let notes: string | undefined;
      if (adjustments) {
        const adjustment = adjustmentFor(adjustments, crew.crew_name ?? '');
        if (adjustment) {
          if (typeof adjustment.show_days === 'number') showDays = adjustment.show_days;
          if (typeof adjustment.travel_days === 'number') travelDays = adjustment.travel_days;
          notes = adjustment.reason;
        }
      }
      const lines = crewLinesFor(crew, { tourId, scenarioId, showDays, travelDays, notes: adjustments ? notes : undefined });
      await services.entities.SalaryLineItem.create(lines.salary);
      if (lines.perDiem) await services.entities.BudgetLineItem.create(lines.perDiem);
      await services.entities.BudgetLineItem.create(lines.airfare);
    } catch (error) {
      console.error('[CreateTour] Crew lines failed for ' + (crew.crew_name ?? crewId) + ':', messageOf(error));
      if (onFailure === 'stop') throw error;
    }
  }
}

/** What the user is told when the assistant could not read the notes: the unset setting, or the failure. */
export function notesNotAnalysedText(error: unknown): string {
  const unset = notSetUpText(error);
  if (unset) return unset + " The tour's notes were kept but not analysed: crew days follow the show dates.";
  return "The tour's notes were kept but could not be analysed (" + messageOf(error) + '): crew days follow the show dates.';
}

/** The assistant's crew adjustments from the notes; a failure is logged, told, and the flow goes on without. */
async function notesAdjustments(services: TourCreationServices, data: CreateTourData): Promise<CrewAdjustment[] | null> {
  if (!data.notes.trim()) return null;
  try {
    const allCrew = data.selectedCrew.length ? ((await services.entities.CrewMember.list()) as CrewMemberLike[]) : [];
    const names = data.selectedCrew.map((id) => allCrew.find((member) => member.id === id)?.crew_name).filter((name): name is string => Boolean(name));
    const answer = (await services.invokeLLM({ prompt: notesPrompt(data.notes, names, data.venues.length), response_json_schema: NOTES_ANSWER_SCHEMA })) as {
      crew_adjustments?: unknown;
    } | null;
    return Array.isArray(answer?.crew_adjustments) ? (answer.crew_adjustments as CrewAdjustment[]) : [];
  } catch (error) {
    console.error('[CreateTour] AI analysis failed:', messageOf(error));
    services.notify(notesNotAnalysedText(error));
    return null;
  }
}

/** The budgeting tour list's flow. Throws when the tour itself could not be created. */
export async function createTour(data: CreateTourData, services: TourCreationServices): Promise<TourRecord> {
  const { entities } = services;
  const artistName = data.artist_name;
  const known = await entities.Artist.filter({ name: artistName });
  if (!known.length) {
    await entities.Artist.create({ name: artistName, owner_email: await services.currentUserEmail() });
    services.invalidate(['artists']);
  }
  const tour = await entities.Tour.create(tourFields(data));
  await linkNewTour(entities.TourModuleLink, tour.id, await services.currentUserEmail());
  const scenario = await entities.BudgetScenario.create({ id: await defaultScenarioId(tour.id), tour_id: tour.id, name: 'Default', is_default: true });
  const adjustments = await notesAdjustments(services, data);

  for (const [index, venue] of data.venues.entries()) {
    await entities.TourvaneTourDate.create({ tour_id: tour.id, name: venue.venue_name, city: venue.city, country: venue.country, date: venue.date, order: index });
    const income = venueToIncomeRecord(venue, tour.id);
    await entities.Income.create({ ...income, description: venue.venue_name });
  }

  if (data.selectedCrew.length) await createCrewLines(services, tour.id, scenario.id, data, adjustments ?? [], 'continue');
  services.invalidate(['tours']);
  return tour;
}

export interface ArtistPageContext {
  artistName: string;
  artistId: string | null;
  /** The tours the page lists (for the duplicate-name question). */
  tours: ReadonlyArray<{ name?: string | null; status?: string | null; deleted_at?: string | null }>;
}

const isBinned = (tour: { status?: string | null; deleted_at?: string | null }) => tour.status === 'deleted' || Boolean(tour.deleted_at);

/** The artist page's flow; answers nothing when the user declines a second tour of the same name. */
export async function handleCreateTour(data: CreateTourData, page: ArtistPageContext, services: TourCreationServices): Promise<TourRecord | null> {
  const { entities } = services;
  const wanted = data.name.trim().toLowerCase();
  const duplicate = page.tours.some((tour) => !isBinned(tour) && (tour.name ?? '').trim().toLowerCase() === wanted);
  if (duplicate) {
    const question = 'A tour called "' + data.name + '" already exists for ' + page.artistName + '. Do you want to create another tour with the same name?';
    if (!(await services.confirm(question))) return null;
  }

  const tour = await entities.Tour.create({ ...tourFields(data), artist_name: page.artistName, artist_id: page.artistId });
  await linkNewTour(entities.TourModuleLink, tour.id, await services.currentUserEmail());
  try {
    const scenarios = await entities.BudgetScenario.filter({ tour_id: tour.id });
    if (!scenarios.length) await entities.BudgetScenario.create({ id: await defaultScenarioId(tour.id), tour_id: tour.id, name: 'Default Budget', is_default: true });
  } catch (error) {
    console.error('[CreateTour] Default scenario failed:', messageOf(error));
  }
  const adjustments = await notesAdjustments(services, data);

  if (data.venues.length) {
    const created = await entities.Income.bulkCreate(data.venues.map((venue) => venueToIncomeRecord(venue, tour.id)));
    for (const venue of data.venues) {
      const description = venueIncomeDescription(venue);
      const record = created.find((income) => income.description === description);
      const split = incomeSplitOf(venue);
      if (!record || !split) continue;
      try {
        await entities.Income.update(record.id, split);
      } catch (error) {
        console.error('[CreateTour] Income split failed for ' + description + ':', messageOf(error));
      }
    }
    try {
      await entities.TourvaneTourDate.bulkCreate(artistPageDays(tour as Parameters<typeof artistPageDays>[0], data.venues, services.makeId));
    } catch (error) {
      console.error('[CreateTour] Tour days failed:', messageOf(error));
    }
  }

  if (data.selectedCrew.length) {
    try {
      const [scenario] = await entities.BudgetScenario.filter({ tour_id: tour.id });
      await createCrewLines(services, tour.id, scenario?.id ?? null, data, adjustments, 'stop');
    } catch (error) {
      console.error('[CreateTour] Crew step failed:', messageOf(error));
    }
  }

  services.invalidate(['tours', page.artistName]);
  services.invalidate(['venues']);
  services.invalidate(['tourvaneDates']);
  return tour;
}
