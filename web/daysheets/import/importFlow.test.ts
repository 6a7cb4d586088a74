import { beforeEach, describe, expect, it, vi } from 'vitest';
import { importFindings } from './importFindings';
import type { ImportServices } from './importServices';
import { processImportFile } from './processImportFile';
import { pruneExtraction } from './extraction';

type Row = Record<string, unknown>;

// An in-memory day: every write lands in a table the test reads back.
function memoryServices(venueDetails: Row[] = [], answer: unknown = { text: '{}' }) {
  const tables: Record<string, Row[]> = { stored: [], attachments: [], schedule: [], contacts: [], notes: [], stays: [], venue: venueDetails, asked: [] };
  const services: ImportServices = {
    now: () => 1700000000000,
    convertHeic: async () => new Blob([new Uint8Array(10)], { type: 'image/jpeg' }),
    storeFile: async (path, file) => void tables.stored.push({ path, type: file.type, name: file.name }),
    createAttachment: async (record) => tables.attachments.push(record),
    askAssistant: async (body) => {
      tables.asked.push(body as unknown as Row);
      return answer;
    },
    createScheduleItem: async (record) => tables.schedule.push(record),
    createContact: async (record) => tables.contacts.push(record),
    createNote: async (record) => {
      if (String(record.content).includes('fails')) throw new Error('refused');
      tables.notes.push(record);
    },
    venueDetailsOfDay: async () => tables.venue,
    updateVenueDetail: async (id, changes) => Object.assign(tables.venue.find((row) => row.id === id)!, changes),
    createVenueDetail: async (record) => tables.venue.push(record),
    createStay: async (record) => tables.stays.push(record),
  };
  return { services, tables };
}

const target = { tourId: 't1', dayId: 'd1', userId: 'u1' };
beforeEach(() => {
  for (const method of ['info', 'warn', 'error'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});

describe('processing one file', () => {
  it.each([
    ['save', 1, 0, null],
    ['analyse', 0, 1, 1],
    ['both', 1, 1, 1],
  ] as const)('%s: attachments %i, assistant calls %i', async (action, attachments, calls, items) => {
    const { services, tables } = memoryServices([], { text: '```json\n{"schedule_items":[{"title":"Doors","start_time":"19:00"}]}\n```' });
    const found = await processImportFile(new File(['%PDF'], 'Advance sheet?.pdf', { type: '' }), action, target, services);
    expect(tables.stored).toEqual([{ path: expect.stringMatching(/^tourvane-docs\/1700000000000-[0-9a-f]{32}-Advance_sheet-\.pdf$/), type: 'application/pdf', name: 'Advance sheet?.pdf' }]);
    expect(tables.attachments).toHaveLength(attachments);
    expect(tables.asked).toHaveLength(calls);
    expect(found?.schedule_items.length ?? null).toBe(items);
    if (attachments) expect(tables.attachments[0]).toEqual({ tour_id: 't1', venue_id: 'd1', file_name: 'Advance sheet?.pdf', file_url: tables.stored[0].path, file_type: 'application/pdf', uploaded_by: 'u1' });
  });

  it('stores a HEIC photo as a JPEG named .jpg', async () => {
    const { services, tables } = memoryServices();
    await processImportFile(new File([new Uint8Array(20)], 'IMG_0001.HEIC', { type: '' }), 'save', target, services);
    expect(tables.stored[0]).toMatchObject({ path: expect.stringMatching(/^tourvane-docs\/1700000000000-[0-9a-f]{32}-IMG_0001\.jpg$/), type: 'image/jpeg' });
  });

  it.each([
    ['a HEIC photo that cannot be read', { convertHeic: async () => Promise.reject(new Error('bad')) }, 'Could not read this HEIC photo on mobile (bad). Try exporting as JPEG and uploading again.'],
    ['storage refusing', { storeFile: async () => Promise.reject(new Error('offline')) }, 'Upload failed: offline'],
  ])('%s stops with its message', async (_label, changes, message) => {
    const { services, tables } = memoryServices();
    await expect(processImportFile(new File(['x'], 'IMG_2.heic'), 'both', target, { ...services, ...changes })).rejects.toThrow(message);
    expect(tables.attachments).toHaveLength(0);
  });
});

describe('importing findings', () => {
  const findings = pruneExtraction({
    schedule_items: [{ title: 'Doors', start_time: '19:00', description: 'Doors' }],
    contacts: [{ name: 'Sam', phone: '1' }],
    notes: [{ section: 'backline', content: 'fails' }, { section: 'backline', content: 'Amps <b>on</b> stage' }],
    venue_info: { phone: '123', capacity: '1,500 standing' },
    hotel_info: { property_name: 'Grand', phone: '' },
  });

  it('writes every kind, one failed note does not stop the rest, venue facts go to the listed record', async () => {
    const hiding = { id: 'hide', tour_id: 't1', venue_id: 'd1', visibility_mode: 'canonical_hidden' };
    const detail = { id: 'v1', tour_id: 't1', venue_id: 'd1', phone: 'old', address: 'Street 1' };
    const { services, tables } = memoryServices([hiding, detail]);
    await importFindings(findings, { tourId: 't1', dayId: 'd1' }, { userId: 'u1', permission: 'editor' }, services);
    expect(tables.schedule).toEqual([{ tour_id: 't1', venue_id: 'd1', title: 'Doors', start_time: '19:00', end_time: null, description: '' }]);
    expect(tables.contacts).toHaveLength(1);
    expect(tables.notes).toEqual([{ tour_id: 't1', venue_id: 'd1', tour_date_id: 'd1', section: 'general', content: '<p>Amps &lt;b&gt;on&lt;/b&gt; stage</p>' }]);
    expect(hiding).toEqual({ id: 'hide', tour_id: 't1', venue_id: 'd1', visibility_mode: 'canonical_hidden' });
    expect(detail).toEqual({ id: 'v1', tour_id: 't1', venue_id: 'd1', phone: '123', capacity: 1500, address: 'Street 1' });
    expect(tables.stays).toEqual([{ tour_id: 't1', venue_id: 'd1', property_name: 'Grand' }]);
  });

  it('creates a venue record when the day shows none', async () => {
    const { services, tables } = memoryServices([{ id: 'hide', visibility_mode: 'canonical_hidden' }]);
    await importFindings({ ...findings, notes: [] }, { tourId: 't1', dayId: 'd1' }, { userId: 'u1', permission: 'admin' }, services);
    expect(tables.venue).toHaveLength(2);
    expect(tables.venue[1]).toEqual({ tour_id: 't1', venue_id: 'd1', phone: '123', capacity: 1500 });
  });
});
