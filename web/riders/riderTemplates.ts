// Rider templates: a pack's channels, backline, hospitality, notes, sections and party as reusable data,
// and applying such data to another pack. Contacts and attachments never travel with a template.
import type { Row } from '../store/remote';
import { bySortOrder, strippedRow, type RiderChildKind, type RiderStore } from './riderStore';

export interface TemplateData {
  notes: string;
  channel_notes: string;
  channels: Row[];
  backline: Row[];
  hospitality: Row | null;
  custom_sections: Array<{ title: string; body: string; sort_order: number }>;
  custom_backline_categories: string[];
  party_custom_columns: string[];
  party_members: Array<{ name: string; role: string; custom_fields: Record<string, string>; sort_order: number }>;
}

interface PackLike {
  id?: string | null;
  notes?: string | null;
  channel_notes?: string | null;
  custom_backline_categories?: unknown;
  party_custom_columns?: unknown;
}

const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);

async function readOrNone(store: RiderStore, kind: RiderChildKind, packId: string): Promise<Row[]> {
  try {
    return await store.children(kind, packId);
  } catch (error) {
    console.warn('[RiderTemplates] read of ' + kind + ' failed:', error instanceof Error ? error.message : String(error));
    return [];
  }
}

export async function snapshotPackToTemplateData(pack: PackLike, store: RiderStore): Promise<TemplateData> {
  if (!pack?.id) throw new Error('snapshotPackToTemplateData: pack.id required');
  const [channels, backline, hospitality, sections, party] = await Promise.all(
    (['channels', 'backline', 'hospitality', 'customSections', 'partyMembers'] as const).map((kind) => readOrNone(store, kind, pack.id as string)),
  );
  return {
    notes: pack.notes ?? '',
    channel_notes: pack.channel_notes ?? '',
    channels: channels.map(strippedRow),
    backline: backline.map(strippedRow),
    hospitality: hospitality[0] ? strippedRow(hospitality[0]) : null,
    custom_sections: bySortOrder(sections).map((s) => ({ title: String(s.title || 'Section'), body: String(s.body ?? ''), sort_order: Number(s.sort_order) || 0 })),
    custom_backline_categories: texts(pack.custom_backline_categories),
    party_custom_columns: texts(pack.party_custom_columns),
    party_members: bySortOrder(party).map((m) => ({
      name: String(m.name ?? ''),
      role: String(m.role ?? ''),
      custom_fields: (m.custom_fields && typeof m.custom_fields === 'object' ? m.custom_fields : {}) as Record<string, string>,
      sort_order: Number(m.sort_order) || 0,
    })),
  };
}

/** The pack's categories followed by the template's, trimmed, without blanks or repeats ignoring case. */
export function mergedCategories(pack: unknown, template: unknown): string[] {
  const seen = new Set<string>();
  return [...texts(pack), ...texts(template)]
    .map((c) => c.trim())
    .filter((c) => c && !seen.has(c.toLowerCase()) && Boolean(seen.add(c.toLowerCase())));
}

const filled = (value: unknown) => typeof value === 'string' && value.trim() !== '';

/**
 * Replaces the pack's channels, backline, hospitality, sections and party with the template's. The new
 * rows are created before the old ones are deleted, so a failure part-way leaves the pack with its old
 * rows (and perhaps some new ones), never empty.
 */
export async function applyTemplateToPack(pack: PackLike, templateData: Partial<TemplateData> | null | undefined, store: RiderStore): Promise<void> {
  if (!pack?.id) throw new Error('applyTemplateToPack: pack.id required');
  if (!templateData) throw new Error('applyTemplateToPack: templateData required');
  const packId = pack.id;
  const kinds = ['channels', 'backline', 'hospitality', 'customSections', 'partyMembers'] as const;
  const old = await Promise.all(kinds.map((kind) => readOrNone(store, kind, packId)));

  const templateColumns = texts(templateData.party_custom_columns);
  await store.updatePack(packId, {
    notes: filled(templateData.notes) ? templateData.notes : (pack.notes ?? ''),
    channel_notes: filled(templateData.channel_notes) ? templateData.channel_notes : (pack.channel_notes ?? ''),
    custom_backline_categories: mergedCategories(pack.custom_backline_categories, templateData.custom_backline_categories),
    party_custom_columns: templateColumns.length > 0 ? templateColumns : Array.isArray(pack.party_custom_columns) ? pack.party_custom_columns : null,
  });

  const owned = (row: Row) => ({ ...strippedRow(row), rider_pack_id: packId });
  await store.createMany('channels', (templateData.channels ?? []).map(owned));
  await store.createMany('backline', (templateData.backline ?? []).map(owned));
  if (templateData.hospitality) await store.createMany('hospitality', [owned(templateData.hospitality)]);
  await store.createMany(
    'customSections',
    (templateData.custom_sections ?? []).map((s, i) => ({ rider_pack_id: packId, title: s.title || 'Section', body: s.body ?? '', sort_order: s.sort_order ?? i })),
  );
  await store.createMany(
    'partyMembers',
    (templateData.party_members ?? []).map((m, i) => ({
      rider_pack_id: packId, name: m.name ?? '', role: m.role ?? '', custom_fields: m.custom_fields ?? {}, sort_order: m.sort_order ?? i,
    })),
  );

  // Only now the old rows go; a single failure leaves one stale row rather than an empty pack.
  await Promise.all(
    kinds.flatMap((kind, index) =>
      old[index].map((row) => store.remove(kind, String(row.id)).catch((error: unknown) => {
        console.warn('[RiderTemplates] could not remove an old ' + kind + ' row:', error instanceof Error ? error.message : String(error));
      })),
    ),
  );
}
