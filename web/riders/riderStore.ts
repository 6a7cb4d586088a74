// The rider records a pack owns, read and written through the entity interface.
import { appClient } from '../app/wiring/appClient';
import type { Row } from '../store/remote';

export const RIDER_CHILDREN = {
  channels: 'RiderChannel',
  backline: 'RiderBackline',
  hospitality: 'RiderHospitality',
  customSections: 'RiderCustomSection',
  partyMembers: 'RiderPartyMember',
  stagePlot: 'RiderStagePlot',
  attachments: 'RiderAttachment',
} as const;

export type RiderChildKind = keyof typeof RIDER_CHILDREN;

/** What template and copy logic need from storage; the page passes `entityRiderStore`, tests a table of rows. */
export interface RiderStore {
  children(kind: RiderChildKind, packId: string): Promise<Row[]>;
  createMany(kind: RiderChildKind, rows: Row[]): Promise<void>;
  remove(kind: RiderChildKind, id: string): Promise<void>;
  updatePack(packId: string, changes: Row): Promise<void>;
}

function entity(kind: RiderChildKind) {
  return appClient.entities[RIDER_CHILDREN[kind]];
}

export const entityRiderStore: RiderStore = {
  children: (kind, packId) => entity(kind).filter({ rider_pack_id: packId }) as Promise<Row[]>,
  async createMany(kind, rows) {
    if (rows.length > 0) await entity(kind).bulkCreate(rows);
  },
  remove: (kind, id) => entity(kind).delete(id),
  async updatePack(packId, changes) {
    await appClient.entities.RiderPack.update(packId, changes);
  },
};

const STRIPPED = ['id', 'created_at', 'updated_at', 'rider_pack_id', 'created_by'];

/** A row without its id, times and pack, ready to be created for another pack. */
export function strippedRow(row: Row): Row {
  return Object.fromEntries(Object.entries(row).filter(([field]) => !STRIPPED.includes(field) && !field.startsWith('_')));
}

export function bySortOrder<T extends { sort_order?: unknown }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => (Number(a.sort_order) || 0) - (Number(b.sort_order) || 0));
}
