import { describe, expect, it } from 'vitest';
import type { Row } from '../store/remote';
import { applyTemplateToPack, mergedCategories, snapshotPackToTemplateData } from './riderTemplates';
import type { RiderChildKind, RiderStore } from './riderStore';

/** Rows held in memory per kind; `failCreate` makes one kind's creation fail. */
function memoryStore(seed: Partial<Record<RiderChildKind, Row[]>>, failCreate?: RiderChildKind) {
  const rows: Record<string, Row[]> = Object.fromEntries(Object.entries(seed).map(([k, v]) => [k, [...(v ?? [])]]));
  const packs: Record<string, Row> = {};
  let next = 0;
  const store: RiderStore = {
    children: async (kind, packId) => (rows[kind] ?? []).filter((r) => r.rider_pack_id === packId),
    async createMany(kind, created) {
      if (kind === failCreate) throw new Error('offline');
      rows[kind] = [...(rows[kind] ?? []), ...created.map((r) => ({ ...r, id: 'n' + next++ }))];
    },
    async remove(kind, id) {
      rows[kind] = (rows[kind] ?? []).filter((r) => r.id !== id);
    },
    async updatePack(packId, changes) {
      packs[packId] = { ...packs[packId], ...changes };
    },
  };
  return { store, rows, packs };
}

const packA = { id: 'A', notes: 'Loud band', channel_notes: 'All wireless', tm_contact: 'Tess', custom_backline_categories: ['Percussion'], party_custom_columns: ['Passport'] };
const seedA: Partial<Record<RiderChildKind, Row[]>> = {
  channels: [{ id: 'c1', rider_pack_id: 'A', channel_number: 1, source_name: 'Kick', created_at: 'x' }],
  backline: [{ id: 'b1', rider_pack_id: 'A', category: 'drums', item: 'Kit', qty: 1 }],
  hospitality: [{ id: 'h1', rider_pack_id: 'A', text_requirements: '<p>Water</p>' }],
  customSections: [{ id: 's2', rider_pack_id: 'A', title: '', body: 'b', sort_order: 2 }, { id: 's1', rider_pack_id: 'A', title: 'Power', body: 'a', sort_order: 1 }],
  partyMembers: [{ id: 'p1', rider_pack_id: 'A', name: 'Ana', role: 'TM', custom_fields: { Passport: 'X1' }, sort_order: 1 }],
  attachments: [{ id: 'a1', rider_pack_id: 'A', file_name: 'rider.pdf' }],
};

describe('snapshotPackToTemplateData', () => {
  it('takes channels, backline, hospitality, sections and party without ids, and no contacts or attachments', async () => {
    const { store } = memoryStore(seedA);
    const data = await snapshotPackToTemplateData(packA, store);
    expect(data.channels).toEqual([{ channel_number: 1, source_name: 'Kick' }]);
    expect(data.hospitality).toEqual({ text_requirements: '<p>Water</p>' });
    expect(data.custom_sections).toEqual([{ title: 'Power', body: 'a', sort_order: 1 }, { title: 'Section', body: 'b', sort_order: 2 }]);
    expect(data.party_members[0]).toEqual({ name: 'Ana', role: 'TM', custom_fields: { Passport: 'X1' }, sort_order: 1 });
    expect(JSON.stringify(data)).not.toMatch(/Tess|rider\.pdf/);
  });

  it.each([
    ['snapshot', () => snapshotPackToTemplateData({}, memoryStore({}).store), 'snapshotPackToTemplateData: pack.id required'],
    ['apply without pack', () => applyTemplateToPack({}, {}, memoryStore({}).store), 'applyTemplateToPack: pack.id required'],
    ['apply without data', () => applyTemplateToPack({ id: 'B' }, null, memoryStore({}).store), 'applyTemplateToPack: templateData required'],
  ])('%s fails with its text', async (_name, call, message) => {
    await expect(call()).rejects.toThrow(message);
  });
});

describe('applyTemplateToPack', () => {
  it('replaces B\'s channels, backline, hospitality and notes and keeps its contacts', async () => {
    const source = memoryStore(seedA);
    const data = await snapshotPackToTemplateData(packA, source.store);
    const packB = { id: 'B', notes: '', channel_notes: 'old', tm_contact: 'Bea', custom_backline_categories: ['percussion', 'Brass'] };
    const target = memoryStore({ channels: [{ id: 'old1', rider_pack_id: 'B', source_name: 'Old' }] });
    await applyTemplateToPack(packB, data, target.store);
    expect(target.rows.channels.map((r) => [r.rider_pack_id, r.source_name])).toEqual([['B', 'Kick']]);
    expect(target.rows.backline.map((r) => r.item)).toEqual(['Kit']);
    expect(target.rows.hospitality).toHaveLength(1);
    expect(target.packs.B).toEqual({
      notes: 'Loud band',
      channel_notes: 'All wireless',
      custom_backline_categories: ['percussion', 'Brass'],
      party_custom_columns: ['Passport'],
    });
    expect(target.packs.B).not.toHaveProperty('tm_contact');
  });

  it('leaves the old rows in place when creating the new ones fails', async () => {
    const target = memoryStore({ channels: [{ id: 'old1', rider_pack_id: 'B', source_name: 'Old' }] }, 'channels');
    await expect(applyTemplateToPack({ id: 'B' }, { channels: [{ source_name: 'New' }] }, target.store)).rejects.toThrow('offline');
    expect(target.rows.channels.map((r) => r.source_name)).toEqual(['Old']);
  });
});

it.each([
  [['Brass', ' percussion '], ['Percussion', '', 'Strings'], ['Brass', 'percussion', 'Strings']],
  [null, undefined, []],
])('merges categories %j and %j', (pack, template, merged) => {
  expect(mergedCategories(pack, template)).toEqual(merged);
});
