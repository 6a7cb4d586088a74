// Cash that came in on the road is a money row like an expense: read by the
// tour's viewers and written by its editors who hold a money module; its
// `created_by` is a source tag that admits nobody. Budget lines carry what
// they actually cost.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { must, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { objectAddress, readable } from './support/files.mjs';

let service;
let people;
let tourId;

before(async () => {
  service = serviceClient();
  const tags = ['owner', 'road-editor', 'road-viewer', 'daysheets-member', 'stranger'];
  const users = await Promise.all(tags.map((tag) => signedInUser(`road-${tag}`)));
  people = Object.fromEntries(tags.map((tag, i) => [tag, users[i]]));
  const artistId = uid('artist');
  tourId = uid('tour');
  await must(service.from('artists').insert({ id: artistId, name: `Road ${randomUUID()}`, owner_email: people.owner.email }), 'artist');
  await must(service.from('tours').insert({ id: tourId, name: 'Road tour', artist_id: artistId }), 'tour');
  const members = [['road-editor', 'editor', 'on_the_road'], ['road-viewer', 'viewer', 'on_the_road'], ['daysheets-member', 'editor', 'tourvane']];
  for (const [tag, role, module] of members) {
    const member = uid('member');
    await must(service.from('artist_members').insert({ id: member, artist_id: artistId, user_id: people[tag].id, role }), 'member');
    await must(service.from('user_module_access').insert({ id: uid('uma'), artist_member_id: member, module }), 'module');
  }
});

const cashEntry = (extra = {}) => ({
  id: uid('cash'), tour_id: tourId, date: '2026-07-05', description: 'Merch "float"', amount: 50, currency: 'GBP',
  funding_source_id: null, created_by: 'user', ...extra,
});
const expense = (extra = {}) => ({
  id: uid('expense'), tour_id: tourId, category: 'per_diems', description: 'Lunch', amount: 12.5, currency: 'GBP',
  payment_method: 'cash', expense_date: '2026-07-06', ...extra,
});

// who, reads, writes
const REACH = [
  ['owner', true, true],
  ['road-editor', true, true],
  ['road-viewer', true, false],
  ['daysheets-member', false, false],
  ['stranger', false, false],
];

for (const [table, row] of [['cash_entries', cashEntry], ['expenses', expense]]) {
  test(`${table}: read and written only by the tour's money people`, async () => {
    for (const [tag, reads, writes] of REACH) {
      const who = people[tag].client;
      const stored = row();
      await must(service.from(table).insert(stored), `${table} seed`);
      const seen = (await who.from(table).select('id').eq('id', stored.id)).data?.length ?? 0;
      assert.equal(seen, reads ? 1 : 0, `${tag} reads ${table}`);

      const inserted = await who.from(table).insert(row());
      assert.equal(!inserted.error, writes, `${tag} inserts ${table} (${inserted.error?.message})`);

      await who.from(table).update({ amount: 999 }).eq('id', stored.id);
      const after = await must(service.from(table).select('amount').eq('id', stored.id).single(), 'reread');
      assert.equal(Number(after.amount) === 999, writes, `${tag} updates ${table}`);

      await who.from(table).delete().eq('id', stored.id);
      const left = await must(service.from(table).select('id').eq('id', stored.id), 'left');
      assert.equal(left.length === 0, writes, `${tag} deletes ${table}`);
    }
  });
}

test('a cash entry keeps its source tag, which opens nothing', async () => {
  const cases = [
    // sent, stored
    ['user', 'user'],
    ['merch_push', 'merch_push'],
    [undefined, 'user'],
    ['someone-else', 'user'],
  ];
  for (const [sent, stored] of cases) {
    const entry = cashEntry({ created_by: sent });
    if (sent === undefined) delete entry.created_by;
    await must(people['road-editor'].client.from('cash_entries').insert(entry), 'insert');
    const row = await must(service.from('cash_entries').select('created_by').eq('id', entry.id).single(), 'read');
    assert.equal(row.created_by, stored, `sent ${sent}`);
  }
  // An edit keeps the tag.
  const entry = cashEntry({ created_by: 'merch_push' });
  await must(people['road-editor'].client.from('cash_entries').insert(entry), 'insert');
  await must(people['road-editor'].client.from('cash_entries').update({ created_by: 'user', amount: 60 }).eq('id', entry.id), 'edit');
  const edited = await must(service.from('cash_entries').select('created_by, amount').eq('id', entry.id).single(), 'read');
  assert.deepEqual([edited.created_by, Number(edited.amount)], ['merch_push', 60]);

  // A stranger naming the tag on a row without a tour, or on the tour, is refused.
  for (const extra of [{ tour_id: null }, {}]) {
    const sneaky = await people.stranger.client.from('cash_entries').insert(cashEntry({ created_by: 'user', ...extra }));
    assert.ok(sneaky.error, 'refused');
  }
});

test('cash entry fields and line actual amounts round-trip', async () => {
  const entry = cashEntry({ amount: 12.34, currency: 'EUR', funding_source_id: uid('funding') });
  await must(people.owner.client.from('cash_entries').insert(entry), 'cash');
  const back = await must(people.owner.client.from('cash_entries')
    .select('date, description, amount, currency, funding_source_id').eq('id', entry.id).single(), 'read');
  assert.deepEqual({ ...back, amount: Number(back.amount) },
    { date: entry.date, description: entry.description, amount: 12.34, currency: 'EUR', funding_source_id: entry.funding_source_id });

  for (const table of ['salary_line_items', 'accommodation_line_items', 'bus_expense_items', 'budget_items']) {
    const id = uid('line');
    await must(people.owner.client.from(table).insert({ id, tour_id: tourId, actual_amount: 120.45 }), table);
    const line = await must(people.owner.client.from(table).select('actual_amount').eq('id', id).single(), table);
    assert.equal(Number(line.actual_amount), 120.45, table);
  }
});

test('a receipt and a settlement document open for the tour\'s money people, not for others', async () => {
  const receipt = `receipts/${uid('receipt')}.jpg`;
  const settlement = `settlements/${uid('settlement')}.pdf`;
  for (const path of [receipt, settlement]) {
    const upload = await people['road-editor'].client.storage.from('uploads').upload(path, Buffer.from('file bytes'), { contentType: 'application/octet-stream' });
    assert.equal(upload.error, null, path);
  }
  await must(people['road-editor'].client.from('expenses').insert(expense({ receipt_url: objectAddress(receipt) })), 'expense with receipt');
  await must(service.from('income').insert({ id: uid('income'), tour_id: tourId, amount: 100, settlement_url: objectAddress(settlement) }), 'income with settlement');
  for (const [tag, expected] of [['owner', true], ['road-viewer', true], ['daysheets-member', false], ['stranger', false]]) {
    for (const path of [receipt, settlement]) assert.deepEqual(await readable(people[tag], path), [expected, expected], `${tag} opens ${path}`);
  }
});
