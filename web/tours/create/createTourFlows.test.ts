// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import type { VenueEntry } from '../../scenarios/venueIncome';
import { type TourCreationServices, createTour, handleCreateTour } from './createTourFlows';
import type { CreateTourData } from './tourCreation';

type Row = Record<string, unknown> & { id: string };

// An in-memory stand-in for the entity interface: each entity's rows, written as the flows write them.
function memoryEntities(failing: Partial<Record<string, 'create' | 'bulkCreate'>> = {}) {
  const tables: Record<string, Row[]> = {};
  let next = 0;
  const api = (name: string) => {
    const rows = (tables[name] ??= []);
    const matches = (row: Row, where: Record<string, unknown>) => Object.entries(where).every(([k, v]) => row[k] === v);
    return {
      list: async () => [...rows],
      filter: async (where: Record<string, unknown> = {}) => rows.filter((row) => matches(row, where)),
      create: async (record: Record<string, unknown>) => {
        if (failing[name] === 'create') throw new Error(name + ' refused');
        const row = { id: `${name}-${++next}`, ...record } as Row;
        rows.push(row);
        return row;
      },
      bulkCreate: async (records: Record<string, unknown>[]) => {
        if (failing[name] === 'bulkCreate') throw new Error(name + ' refused');
        const created = records.map((record) => ({ id: `${name}-${++next}`, ...record }) as Row);
        rows.push(...created);
        return created;
      },
      update: async (id: string, changes: Record<string, unknown>) => {
        const row = rows.find((candidate) => candidate.id === id)!;
        Object.assign(row, changes);
        return row;
      },
      delete: async () => undefined,
      get: async (id: string) => rows.find((row) => row.id === id) ?? null,
    };
  };
  const names = ['Artist', 'Tour', 'BudgetScenario', 'Income', 'TourvaneTourDate', 'CrewMember', 'SalaryLineItem', 'BudgetLineItem', 'TourModuleLink'];
  return { tables, entities: Object.fromEntries(names.map((name) => [name, api(name)])) as unknown as TourCreationServices['entities'] };
}

const venue = (date: string, name: string, extra: Partial<VenueEntry> = {}): VenueEntry => ({
  id: name,
  venue_name: name,
  city: name + ' City',
  country: 'GB',
  date,
  gross_fee: 1000,
  guaranteed_amount: 1000,
  potential_amount: 0,
  potential_walkout: 1000,
  currency: 'GBP',
  exchange_rate: 1,
  ...extra,
});

function tourData(extra: Partial<CreateTourData> = {}): CreateTourData {
  return {
    name: 'Summer Run',
    artist_name: 'Night Owls',
    start_date: '2026-06-01',
    end_date: '2026-06-06',
    status: 'planning',
    budget_currency: 'GBP',
    home_country: 'GB',
    notes: '',
    expected_income_gbp: 0,
    potential_income_gbp: 0,
    routing_image_url: null,
    venues: [venue('2026-06-01', 'Astra'), venue('2026-06-03', 'Roundhouse'), venue('2026-06-06', 'Olympia')],
    selectedCrew: ['crew-1'],
    ...extra,
  };
}

let memory: ReturnType<typeof memoryEntities>;
let invalidated: unknown[][];
let asked: string[];
let told: string[];
let services: TourCreationServices;

function wire(failing?: Parameters<typeof memoryEntities>[0], llm: () => Promise<unknown> = async () => ({ crew_adjustments: [] })) {
  memory = memoryEntities(failing);
  invalidated = [];
  asked = [];
  told = [];
  let id = 0;
  services = {
    entities: memory.entities,
    currentUserEmail: async () => 'maker@example.test',
    invokeLLM: llm,
    invalidate: (key) => void invalidated.push([...key]),
    confirm: async (message) => {
      asked.push(message);
      return false;
    },
    notify: (text) => void told.push(text),
    makeId: () => `day-${++id}`,
  };
  memory.tables.CrewMember.push({ id: 'crew-1', crew_name: 'Sam Rivers', role: 'FOH', show_day_rate: 500, travel_day_rate: 200, per_diem_rate: 50 });
}

beforeEach(() => wire());

describe('from the artist page', () => {
  const page = { artistName: 'Night Owls', artistId: 'artist-1', tours: [] };

  it('writes six days, "Default Budget", income with its split and the crew\'s three lines', async () => {
    const tour = await handleCreateTour(tourData(), page, services);
    expect(tour).toMatchObject({ name: 'Summer Run', artist_name: 'Night Owls', artist_id: 'artist-1', routing_image_url: null });
    expect(memory.tables.Tour[0]).not.toHaveProperty('venues');
    expect(memory.tables.BudgetScenario).toEqual([expect.objectContaining({ name: 'Default Budget', is_default: true })]);
    expect(memory.tables.TourvaneTourDate.map((day) => [day.date, day.name, day.day_type])).toEqual([
      ['2026-06-01', 'Astra', 'show_day'],
      ['2026-06-02', 'TBC', 'travel_day'],
      ['2026-06-03', 'Roundhouse', 'show_day'],
      ['2026-06-04', 'TBC', 'travel_day'],
      ['2026-06-05', 'TBC', 'travel_day'],
      ['2026-06-06', 'Olympia', 'show_day'],
    ]);
    expect(memory.tables.Income.map((income) => [income.description, income.guaranteed_amount_gbp])).toEqual([
      ['Astra - Astra City', 1000],
      ['Roundhouse - Roundhouse City', 1000],
      ['Olympia - Olympia City', 1000],
    ]);
    const scenarioId = memory.tables.BudgetScenario[0].id;
    expect(memory.tables.SalaryLineItem).toEqual([
      expect.objectContaining({ scenario_id: scenarioId, crew_name: 'Sam Rivers', number_of_show_days: 3, number_of_travel_days: 3, total_cost: 2100 }),
    ]);
    expect(memory.tables.BudgetLineItem.map((line) => [line.description, line.quantity, line.total_cost])).toEqual([
      ['Per Diems - Sam Rivers', 6, 300],
      ['Airfare - Sam Rivers', 1, 0],
    ]);
    expect(invalidated).toEqual([['tours', 'Night Owls'], ['venues'], ['tourvaneDates']]);
  });

  it('asks before a second tour of the same name and creates nothing when declined', async () => {
    const tours = [{ name: ' summer run ', status: 'planning' }];
    expect(await handleCreateTour(tourData(), { ...page, tours }, services)).toBeNull();
    expect(asked).toEqual(['A tour called "Summer Run" already exists for Night Owls. Do you want to create another tour with the same name?']);
    expect(memory.tables.Tour).toEqual([]);
  });

  it('does not ask about a binned tour of the same name', async () => {
    await handleCreateTour(tourData({ venues: [] }), { ...page, tours: [{ name: 'Summer Run', status: 'deleted' }] }, services);
    expect(asked).toEqual([]);
    expect(memory.tables.Tour).toHaveLength(1);
  });

  it('gives the split to only one of two income records with the same description', async () => {
    await handleCreateTour(tourData({ venues: [venue('2026-06-01', 'Astra'), venue('2026-06-02', 'Astra')], selectedCrew: [] }), page, services);
    expect(memory.tables.Income.filter((income) => 'guaranteed_amount_gbp' in income)).toHaveLength(1);
  });

  it('goes on when the day records cannot be written', async () => {
    wire({ TourvaneTourDate: 'bulkCreate' });
    await handleCreateTour(tourData(), page, services);
    expect(memory.tables.SalaryLineItem).toHaveLength(1);
  });
});

describe('from the tour list', () => {
  it('writes one day per venue in order, income by venue name, scenario "Default" and an artist owned by its creator', async () => {
    await createTour(tourData(), services);
    expect(memory.tables.Artist).toEqual([expect.objectContaining({ name: 'Night Owls', owner_email: 'maker@example.test' })]);
    expect(memory.tables.BudgetScenario).toEqual([expect.objectContaining({ name: 'Default', is_default: true })]);
    expect(memory.tables.TourvaneTourDate.map((day) => [day.date, day.order])).toEqual([
      ['2026-06-01', 0],
      ['2026-06-03', 1],
      ['2026-06-06', 2],
    ]);
    expect(memory.tables.Income.map((income) => income.description)).toEqual(['Astra', 'Roundhouse', 'Olympia']);
    expect(memory.tables.Income.every((income) => !('scenario_id' in income))).toBe(true);
    expect(memory.tables.SalaryLineItem[0]).toMatchObject({ number_of_show_days: 3, number_of_travel_days: 3, total_cost: 2100 });
    expect(invalidated).toEqual([['artists'], ['tours']]);
  });

  it('keeps an existing artist', async () => {
    memory.tables.Artist.push({ id: 'a', name: 'Night Owls' });
    await createTour(tourData(), services);
    expect(memory.tables.Artist).toHaveLength(1);
  });

  it.each([
    ['an adjustment from the notes', async () => ({ crew_adjustments: [{ crew_name: 'sam', show_days: 2, travel_days: null, reason: 'Leaves after show 2' }] }), 2, 3, 'Leaves after show 2'],
    ['a failed analysis (logged, the flow goes on)', async () => Promise.reject(new Error('503')), 3, 3, undefined],
  ])('applies %s', async (_label, llm, showDays, travelDays, notes) => {
    wire(undefined, llm);
    await createTour(tourData({ notes: 'Sam does two shows' }), services);
    expect(memory.tables.SalaryLineItem[0]).toMatchObject({ number_of_show_days: showDays, number_of_travel_days: travelDays });
    expect(memory.tables.SalaryLineItem[0].notes).toBe(notes);
  });

  it('fails when the tour cannot be created', async () => {
    wire({ Tour: 'create' });
    await expect(createTour(tourData(), services)).rejects.toThrow('Tour refused');
  });
});

describe("the tour's notes", () => {
  const page = { artistName: 'Night Owls', artistId: 'artist-1', tours: [] };
  const flows = {
    'the artist page': () => handleCreateTour(tourData({ notes: 'Sam does two shows' }), page, services),
    'the tour list': () => createTour(tourData({ notes: 'Sam does two shows' }), services),
  };
  const unsetModel = async () => Promise.reject(new Error("The assistant's model provider is not configured (set TOURVANE_MODEL_PROVIDER_URL)"));
  const adjusted = async () => ({ crew_adjustments: [{ crew_name: 'Sam Rivers', show_days: 2, travel_days: null, reason: 'Leaves after show 2' }] });

  it.each([
    ['the artist page', adjusted, 2, []],
    ['the tour list', adjusted, 2, []],
    ['the artist page', unsetModel, 3, [
      "The assistant's model provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MODEL_PROVIDER_URL. The tour's notes were kept but not analysed: crew days follow the show dates.",
    ]],
    ['the tour list', async () => Promise.reject(new Error('model answered 502')), 3, [
      "The tour's notes were kept but could not be analysed (model answered 502): crew days follow the show dates.",
    ]],
  ] as const)('from %s, the assistant reads them or the user is told why not', async (flow, llm, showDays, notes) => {
    wire(undefined, llm);
    await flows[flow]();
    expect(memory.tables.SalaryLineItem[0]).toMatchObject({ number_of_show_days: showDays });
    expect(told).toEqual(notes);
  });
});

describe('the modules a new tour is listed in', () => {
  const page = { artistName: 'Night Owls', artistId: 'artist-1', tours: [] };
  const links = () => memory.tables.TourModuleLink.map((link) => [link.tour_id, link.module_name, link.enabled_by]);
  const every = (tourId: string) => ['budgeting', 'on_the_road', 'tourvane', 'merch'].map((module) => [tourId, module, 'maker@example.test']);

  it.each([
    ['the artist page', () => handleCreateTour(tourData(), page, services)],
    ['the budgeting list', () => createTour(tourData(), services)],
  ])('from %s: every module, each once', async (_where, create) => {
    const tour = await create();
    expect(links()).toEqual(every(tour!.id));
    expect(memory.tables.TourModuleLink.every((link) => typeof link.enabled_at === 'string')).toBe(true);
  });

  it('a failed link is logged and the tour keeps its other records', async () => {
    wire({ TourModuleLink: 'create' });
    const tour = await handleCreateTour(tourData(), page, services);
    expect(tour?.id).toBeTruthy();
    expect(memory.tables.TourvaneTourDate).toHaveLength(6);
  });
});
