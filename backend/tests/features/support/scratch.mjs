// Rows of the fixture schema's scratch table for the write tests: a fresh
// group of rows <grp>-0, <grp>-1, … labelled "old", and a group's rows as
// "index:label" in id order.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';

export async function scratchGroup(db, size = 3) {
  const grp = `g-${randomUUID()}`;
  const rows = Array.from({ length: size }, (_, i) => ({ id: `${grp}-${i}`, grp, label: 'old' }));
  const { error } = await db.from('scratch').insert(rows);
  assert.equal(error, null);
  return grp;
}

export async function scratchRows(db, grp) {
  const { data, error } = await db.from('scratch').select('id, label').eq('grp', grp).order('id');
  assert.equal(error, null);
  return data.map((r) => `${r.id.slice(-1)}:${r.label}`);
}
