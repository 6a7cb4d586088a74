// Test support: the travel store over in-memory tables, with every outside call a spy the test can script.
import { vi } from 'vitest';
import type { EdgeFunctionAnswer } from '../../../backend/integrations';
import type { TravelStore } from '../travelStore';

type Row = Record<string, unknown> & { id: string; created_at: string; updated_at: string };

export class MemoryTable {
  readonly rows = new Map<string, Row>();
  private next = 1;

  constructor(private readonly prefix: string) {}

  seed(...rows: Array<Record<string, unknown>>): void {
    for (const row of rows) {
      const id = String(row.id ?? this.prefix + '-' + this.next++);
      this.rows.set(id, { created_at: '2026-01-01T00:00:00.000Z', updated_at: '2026-01-01T00:00:00.000Z', ...row, id });
    }
  }

  all(): Row[] {
    return [...this.rows.values()];
  }

  readonly api = {
    filter: vi.fn(async (where: Record<string, unknown> = {}) => this.all().filter((row) => Object.entries(where).every(([field, value]) => row[field] === value))),
    get: vi.fn(async (id: string) => this.rows.get(id) ?? null),
    create: vi.fn(async (record: Record<string, unknown>) => {
      const id = String(record.id ?? this.prefix + '-' + this.next++);
      const row: Row = { created_at: 'now', updated_at: 'now', ...record, id };
      this.rows.set(id, row);
      return row;
    }),
    // As the store does, an update of a missing record stores what it was given.
    update: vi.fn(async (id: string, changes: Record<string, unknown>) => {
      const row: Row = { created_at: 'now', ...this.rows.get(id), ...changes, id, updated_at: 'later' };
      this.rows.set(id, row);
      return row;
    }),
    delete: vi.fn(async (id: string) => {
      this.rows.delete(id);
    }),
  };
}

const answered = (data: unknown): Promise<EdgeFunctionAnswer<unknown>> => Promise.resolve({ data, error: null });

export function memoryTravelStore() {
  const tables = {
    legs: new MemoryTable('leg'),
    stays: new MemoryTable('stay'),
    scheduleItems: new MemoryTable('item'),
    venueDetails: new MemoryTable('detail'),
    showDates: new MemoryTable('day'),
    fleet: new MemoryTable('fleet'),
    legVehicles: new MemoryTable('vehicle'),
    attachments: new MemoryTable('attachment'),
  };
  const store = {
    legs: tables.legs.api,
    stays: tables.stays.api,
    scheduleItems: tables.scheduleItems.api,
    venueDetails: tables.venueDetails.api,
    showDates: tables.showDates.api,
    fleet: tables.fleet.api,
    legVehicles: tables.legVehicles.api,
    attachments: tables.attachments.api,
    lookupFlight: vi.fn((_body: Record<string, unknown>) => answered({ status: 'not_found', message: 'Flight not found' })),
    getDirections: vi.fn((_body: Record<string, unknown>) => answered({ duration_minutes: 30, distance_km: 10 })),
    lookupVenue: vi.fn((_body: Record<string, unknown>) => answered({})),
    invokeLLM: vi.fn(async (_args: unknown): Promise<unknown> => ({})),
    uploadFile: vi.fn(async ({ file }: { file: File }) => ({ file_url: 'http://backend/storage/v1/object/authenticated/uploads/' + file.name, url: '', signed_url: '' })),
    openStoredFile: vi.fn(async () => undefined),
    geocodeIfMissing: vi.fn(async () => undefined),
  };
  return { store: store as unknown as TravelStore & typeof store, tables };
}
