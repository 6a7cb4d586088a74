// Versions of a tour's budget: saving one needs the tour's money view,
// restoring needs its money edit; a restore first saves a backup, puts every
// row back with its own id and a fresh updated_at, and removes the rows the
// version lacks — only ever for the version's own tour.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { anonClient, serviceClient, signedInUser, uid } from './support/backend.mjs';

let service;
let owner;
let moduleViewer;
let stranger;
let tourId;
let otherTourId;

async function must(promise, what) {
  const { data, error } = await promise;
  if (error) throw new Error(`${what}: ${error.message}`);
  return data;
}

before(async () => {
  service = serviceClient();
  [owner, moduleViewer, stranger] = await Promise.all(['snap-owner', 'snap-viewer', 'snap-stranger'].map((t) => signedInUser(t)));
  const artistId = uid('artist');
  tourId = uid('tour');
  otherTourId = uid('tour');
  await must(service.from('artists').insert({ id: artistId, name: `Snapshots ${randomUUID()}`, owner_email: owner.email }), 'artist');
  await must(service.from('tours').insert([
    { id: tourId, name: 'Snapshot tour', artist_id: artistId, budget_currency: 'EUR' },
    { id: otherTourId, name: 'Other tour', artist_id: artistId },
  ]), 'tours');
  const member = uid('member');
  await must(service.from('artist_members').insert({ id: member, artist_id: artistId, user_id: moduleViewer.id, role: 'viewer' }), 'member');
  await must(service.from('user_module_access').insert({ id: uid('uma'), artist_member_id: member, module: 'budgeting' }), 'module');
});

const snapshot = (who, note, auto = false) =>
  who.client.rpc('create_tour_budget_snapshot', { p_tour_id: tourId, p_change_note: note, p_is_auto: auto });

test('saving a version: money viewers may, others are refused; the author comes from the token', async () => {
  const lineId = uid('line');
  await must(owner.client.from('budget_items').insert({ id: lineId, tour_id: tourId, description: 'Tape', total_cost: 12.5 }), 'line');
  const saved = await snapshot(moduleViewer, '  Final  ');
  assert.equal(saved.error, null, saved.error?.message);
  assert.equal(saved.data.change_note, 'Final');
  assert.equal(saved.data.is_auto, false);
  assert.equal(saved.data.created_by_email, moduleViewer.email.toLowerCase());
  assert.equal(saved.data.snapshot.scenario.currency, 'EUR');
  assert.deepEqual(saved.data.snapshot.budget_items.map((r) => [r.id, Number(r.total_cost)]), [[lineId, 12.5]]);
  for (const table of ['budgets', 'salary_line_items', 'accommodation_line_items', 'bus_expense_items', 'income', 'manual_actuals', 'actual_adjustments']) {
    assert.ok(Array.isArray(saved.data.snapshot[table]), table);
  }
  assert.equal((await snapshot(moduleViewer, null, true)).data.change_note, null);

  const refused = await snapshot(stranger, 'Mine');
  assert.match(refused.error?.message ?? '', /not_authorised/);
  assert.ok((await anonClient().rpc('create_tour_budget_snapshot', { p_tour_id: tourId, p_change_note: null, p_is_auto: true })).error);
  // Clients never write a version's content themselves.
  assert.ok((await owner.client.from('budget_snapshots').insert({ id: uid('snap'), tour_id: tourId, snapshot: {} })).error);
});

test('restoring puts back deleted rows with their ids, removes newer ones and keeps a backup', async () => {
  const kept = { id: uid('salary'), tour_id: tourId, crew_name: 'Sam Rivers', total_cost: 900, order: 0 };
  const note = { id: uid('note'), tour_id: tourId, line_item_type: 'salary', line_item_id: kept.id, note: 'Check' };
  await must(owner.client.from('salary_line_items').insert(kept), 'salary');
  await must(owner.client.from('budget_notes').insert(note), 'note');
  const version = (await snapshot(owner, 'Before cuts')).data;
  const before = await must(service.from('salary_line_items').select('updated_at').eq('id', kept.id).single(), 'stamp');

  await must(owner.client.from('salary_line_items').delete().eq('id', kept.id), 'delete');
  const added = uid('salary');
  await must(owner.client.from('salary_line_items').insert({ id: added, tour_id: tourId, crew_name: 'New hire', total_cost: 100 }), 'add');
  // A row of another tour is never touched.
  const elsewhere = uid('salary');
  await must(owner.client.from('salary_line_items').insert({ id: elsewhere, tour_id: otherTourId, crew_name: 'Elsewhere' }), 'other');

  assert.match((await moduleViewer.client.rpc('restore_tour_budget_snapshot', { p_snapshot_id: version.id })).error?.message ?? '', /not_authorised/);
  assert.match((await stranger.client.rpc('restore_tour_budget_snapshot', { p_snapshot_id: version.id })).error?.message ?? '', /not_authorised/);

  const restored = await owner.client.rpc('restore_tour_budget_snapshot', { p_snapshot_id: version.id });
  assert.equal(restored.error, null, restored.error?.message);

  const rows = await must(service.from('salary_line_items').select('id, crew_name, updated_at').eq('tour_id', tourId), 'rows');
  assert.deepEqual(rows.map((r) => r.id), [kept.id], 'the deleted line is back with its id, the newer one gone');
  assert.ok(Date.parse(rows[0].updated_at) > Date.parse(before.updated_at), 'a fresh updated_at');
  assert.equal((await service.from('budget_notes').select('line_item_id').eq('id', note.id).single()).data.line_item_id, kept.id);
  assert.equal((await service.from('salary_line_items').select('id').eq('id', elsewhere)).data.length, 1);

  const backups = await must(service.from('budget_snapshots').select('id, change_note, snapshot').eq('tour_id', tourId)
    .eq('change_note', 'Pre-restore backup'), 'backups');
  assert.equal(backups.length, 1);
  assert.ok(backups[0].snapshot.salary_line_items.some((r) => r.id === added), 'the backup holds the state before the restore');
  assert.equal(restored.data.backup_id, backups[0].id);
});

test('every version of the tour can be deleted by its editors, none by a viewer', async () => {
  for (let i = 0; i < 3; i += 1) await snapshot(owner, `v${i}`);
  const before = await must(service.from('budget_snapshots').select('id').eq('tour_id', tourId), 'list');
  await moduleViewer.client.from('budget_snapshots').delete().eq('tour_id', tourId);
  assert.equal((await service.from('budget_snapshots').select('id').eq('tour_id', tourId)).data.length, before.length);
  await must(owner.client.from('budget_snapshots').delete().eq('tour_id', tourId), 'delete all');
  assert.equal((await service.from('budget_snapshots').select('id').eq('tour_id', tourId)).data.length, 0);
});
