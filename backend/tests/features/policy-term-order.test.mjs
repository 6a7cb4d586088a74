// Policies decide on the caller before the row: a super administrator is
// admitted without the sets of everyone's tours and scenarios being built,
// still reads and writes every money row, and a stranger still reads none.
// Runs alone: one test changes the tours table's definition in a transaction that also writes tours, which can
// deadlock with another file's transaction that writes an artist and then its tours.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { must, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { ownerRows } from './support/ownerSql.mjs';

let service;
let superAdmin;
let stranger;
let owner;
let artistId;
let tourId;
let scenarioId;

before(async () => {
  service = serviceClient();
  [superAdmin, stranger] = await Promise.all([signedInUser('order-super-admin'), signedInUser('order-stranger')]);
  await must(service.from('user_roles').insert({ id: uid('role'), email: superAdmin.email, role: 'super_admin' }), 'super admin');
  owner = await signedInUser('order-owner');
  artistId = uid('artist');
  tourId = uid('tour');
  scenarioId = uid('scenario');
  await must(service.from('artists').insert({ id: artistId, name: `Order ${randomUUID()}`, owner_email: owner.email }), 'artist');
  await must(service.from('tours').insert({ id: tourId, name: 'Order tour', artist_id: artistId }), 'tour');
  await must(service.from('budgets').insert({ id: scenarioId, tour_id: tourId, name: 'Default Budget', is_default: true }), 'scenario');
});

const MONEY_ROWS = [
  ['budget_items', () => ({ tour_id: tourId, category: 'misc_expenses', description: 'Gaffer tape', total_cost: 12 })],
  ['expenses', () => ({ tour_id: tourId, category: 'misc_expenses', description: 'Taxi', amount: 20, currency: 'GBP', payment_method: 'cash' })],
  ['cash_entries', () => ({ tour_id: tourId, date: '2026-10-01', description: 'Float', amount: 50, currency: 'EUR' })],
  ['funding_sources', () => ({ budget_id: scenarioId, name: 'Arts grant', amount_agreed_gbp: 300 })],
];

for (const [table, fields] of MONEY_ROWS) {
  test(`${table}: a super administrator reads, writes and removes another company's row; a stranger reads none`, async () => {
    const id = uid('row');
    await must(service.from(table).insert({ id, ...fields() }), 'service insert');
    const seen = async (who) => (await must(who.client.from(table).select('id').eq('id', id), 'read')).length;
    assert.equal(await seen(superAdmin), 1);
    assert.equal(await seen(stranger), 0);
    const own = uid('row');
    await must(superAdmin.client.from(table).insert({ id: own, ...fields() }), 'super admin insert');
    assert.equal(await seen(stranger), 0);
    const updated = await must(superAdmin.client.from(table).update({ updated_at: new Date().toISOString() }).eq('id', own).select('id'), 'update');
    assert.equal(updated.length, 1);
    assert.ok((await stranger.client.from(table).insert({ id: uid('row'), ...fields() })).error, 'a stranger writes nothing');
    const removed = await must(superAdmin.client.from(table).delete().eq('id', own).select('id'), 'delete');
    assert.equal(removed.length, 1);
  });
}

// The helper functions one read called, run as the super administrator with
// the claims the server would set.
function helpersCalledBySuperAdminReading(table, column, value) {
  const claims = JSON.stringify({ sub: superAdmin.id, email: superAdmin.email, role: 'authenticated', aud: 'authenticated' });
  return ownerRows(`
SET track_functions = 'all';
BEGIN;
SELECT set_config('role', 'authenticated', true), set_config('request.jwt.claims', :'claims', true),
       set_config('request.jwt.claim.sub', :'sub', true) \\g /dev/null
SELECT count(*) FROM public.${table} WHERE ${column} = :'value' \\g /dev/null
SELECT funcname FROM pg_stat_xact_user_functions ORDER BY 1;
COMMIT;`, { claims, sub: superAdmin.id, value }).map(([name]) => name);
}

test('a super administrator reading a tour\'s money rows builds no set of tours or scenarios', async () => {
  for (const [table, fields] of MONEY_ROWS) {
    const row = { id: uid('row'), ...fields() };
    await must(service.from(table).insert(row), table);
    const [column, value] = row.budget_id ? ['budget_id', scenarioId] : ['tour_id', tourId];
    const called = helpersCalledBySuperAdminReading(table, column, value);
    assert.ok(called.includes('is_super_admin'), `${table}: asks whether the caller is a super administrator (${called})`);
    for (const setHelper of ['money_tour_ids_at', 'money_budget_ids_at', 'tour_ids_at']) {
      assert.ok(!called.includes(setHelper), `${table}: ${setHelper} was called (${called})`);
    }
  }
});

// Every policy as one line of text (conditions print over several lines).
function policiesOnOneLine() {
  return ownerRows(`SELECT schemaname || '.' || tablename, policyname,
                           regexp_replace(coalesce(qual, ''), '\\s+', ' ', 'g'),
                           regexp_replace(coalesce(with_check, ''), '\\s+', ' ', 'g')
                    FROM pg_policies ORDER BY 1, 2`);
}

// The super administrator test: the call, the reader of the kept flag, or the row reach at a level (NULL for a
// super administrator, which the first COALESCE turns into true).
const superAdminTerm = new RegExp([
  /\( SELECT (tourvane\.is_super_admin\(\) AS is_super_admin|k\.k FROM tourvane\.kept_super_admin\(\) k\(k\))\)/.source,
  /COALESCE\(\(COALESCE\(tour_id, ''::text\) = ANY \(\( SELECT r\.r FROM tourvane\.kept_row_reach\(\d\) r\(r\)\)::text\[\]\)\), true\)/.source,
].join('|'));

// Every policy, hand-written or generated: each OR that holds a super
// administrator test holds it before its terms that depend on the row.
test('every policy names a super administrator before the sets of the rows', () => {
  const sets = /tourvane\.(money_tour_ids_at|money_budget_ids_at|tour_ids_at|tour_date_ids_at|artist_ids_at)\(/;
  const policies = policiesOnOneLine();
  assert.ok(policies.length > 100, 'the policies are listed');
  const late = [];
  let named = 0;
  for (const [table, name, ...conditions] of policies) {
    for (const condition of conditions) {
      const at = condition.search(superAdminTerm);
      if (at >= 0) named += 1;
      if (at > 0 && sets.test(condition.slice(0, at))) {
        late.push(`${table} ${name}: ${condition.slice(0, 160)}`);
      }
    }
  }
  assert.ok(named > 100, `conditions testing for a super administrator: ${named}`);
  assert.deepEqual(late, []);
});

// Policies read the caller's kept answers in the statement itself: the flag
// through its reader, the tours (and the money tours) at a level as the kept
// array, and for callers who reach every tour (the array NULL) whether the
// row's tour exists, instead of the set of every tour.
// Rules written later with the generator's helpers (backend/access/40_generator.sql) are in that form as
// written: nothing rewrites a policy afterwards.
test('policies read the kept answers inline, rules written later with the helpers too', () => {
  const calls = /\( SELECT tourvane\.is_super_admin\(\) AS is_super_admin\)|\((?!id )\w+ IN \( SELECT tourvane\.(money_)?tour_ids_at\(/;
  const policies = policiesOnOneLine();
  const direct = policies.filter(([, , ...conditions]) => conditions.some((condition) => calls.test(condition)))
    .map(([table, name]) => `${table} ${name}`);
  assert.deepEqual(direct, []);

  const [[created]] = ownerRows(`
BEGIN;
CREATE TABLE tourvane_internal.kept_answers_probe (tour_id text, created_by text);
DO $$ BEGIN
  EXECUTE format('CREATE POLICY probe ON tourvane_internal.kept_answers_probe FOR SELECT TO authenticated USING (%s)',
                 tourvane_internal.money_condition(2, false));
END $$;
SELECT regexp_replace(qual, '\\s+', ' ', 'g') FROM pg_policies WHERE tablename = 'kept_answers_probe';
ROLLBACK;`);
  assert.equal(created, '(( SELECT k.k FROM tourvane.kept_super_admin() k(k)) OR CASE WHEN (tour_id IS NOT NULL) THEN '
    + 'COALESCE((tour_id = ANY (( SELECT r.r FROM tourvane.kept_money_tour_ids(2) r(r))::text[])), '
    + 'tourvane.tour_exists(tour_id)) ELSE tourvane.is_me(created_by) END)');
});

// A rule that tests for a super administrator and then the row's tour asks both through the caller's row reach
// at its level (NULL for a super administrator, else the tours reached), the tour asked row by row only for rows
// the reach does not admit. A tour whose id is empty, or looks like an array's text, is read by its team alone.
const ODD_TOUR_IDS = ['', '*', '{}', 'odd,"*"}\\', 'NULL'];

async function removeOddTours() {
  for (const id of ODD_TOUR_IDS) {
    await must(service.from('tourvane_schedule_items').delete().eq('tour_id', id), 'old schedule rows');
    await must(service.from('tours').delete().eq('id', id), 'old tours');
  }
}

after(removeOddTours);

test('tours with odd ids are read by their team and super administrators only', async () => {
  await removeOddTours();
  // Ids are UUIDs now; tours like these can only be older than that check, so they are stored as they were then.
  const vars = Object.fromEntries(ODD_TOUR_IDS.map((id, i) => [`id${i}`, id]));
  ownerRows(`BEGIN;
    ALTER TABLE public.tours DROP CONSTRAINT tours_id_is_uuid;
    INSERT INTO public.tours (id, name, artist_id) VALUES
      ${ODD_TOUR_IDS.map((_, i) => `(:'id${i}', 'Odd ' || :'id${i}', :'artist')`).join(', ')};
    SELECT tourvane_internal.require_uuid_ids('public.tours');
    COMMIT;`, { ...vars, artist: artistId });
  const items = ODD_TOUR_IDS.map((id) => ({ id: uid('item'), tour_id: id, title: `Soundcheck ${id}`, visibility_mode: 'everyone' }));
  await must(service.from('tourvane_schedule_items').insert(items), 'schedule rows');
  // Each tour asked for by itself: an id holding quotes and commas goes whole in an equality filter.
  const reads = async (who) => {
    const seen = [];
    for (const id of ODD_TOUR_IDS) {
      for (const row of await must(who.client.from('tourvane_schedule_items').select('tour_id').eq('tour_id', id), 'read')) seen.push(row.tour_id);
    }
    return seen.sort();
  };

  assert.deepEqual(await reads(owner), [...ODD_TOUR_IDS].sort());
  assert.deepEqual(await reads(superAdmin), [...ODD_TOUR_IDS].sort());
  assert.deepEqual(await reads(stranger), []);
  // Reaching those tours reaches no other tour, nor the rows placed by no tour.
  const otherArtist = uid('artist');
  const otherTour = uid('tour');
  await must(service.from('artists').insert({ id: otherArtist, name: `Other ${randomUUID()}`, owner_email: stranger.email }), 'other artist');
  await must(service.from('tours').insert({ id: otherTour, name: 'Other tour', artist_id: otherArtist }), 'other tour');
  await must(service.from('tourvane_schedule_items').insert({ id: uid('item'), tour_id: otherTour, title: 'Theirs', visibility_mode: 'everyone' }), 'other row');
  const othersRows = async (who) => (await must(who.client.from('tourvane_schedule_items').select('id').eq('tour_id', otherTour), 'read')).length;
  assert.equal(await othersRows(owner), 0);
  assert.equal(await othersRows(stranger), 1);
  const unplaced = uid('item');
  await must(service.from('tourvane_schedule_items').insert({ id: unplaced, title: 'Nowhere', visibility_mode: 'everyone' }), 'unplaced row');
  const unplacedRows = async (who) => (await must(who.client.from('tourvane_schedule_items').select('id').eq('id', unplaced), 'read')).length;
  assert.equal(await unplacedRows(owner), 0);
  assert.equal(await unplacedRows(superAdmin), 1);
  const [[reach]] = ownerRows(`SELECT string_agg(DISTINCT regexp_replace(coalesce(qual, ''), '\\s+', ' ', 'g'), ' | ')
                               FROM pg_policies WHERE tablename = 'tourvane_schedule_items' AND policyname LIKE '%_read'`);
  assert.ok(reach.startsWith("(COALESCE((COALESCE(tour_id, ''::text) = ANY (( SELECT r.r FROM tourvane.kept_row_reach(1) r(r))::text[])), true) OR "
    + 'CASE WHEN (tour_id IS NOT NULL) THEN tourvane.tour_reached(tour_id, 1)'), reach);
  // A stranger cannot write into such a tour either; its team can.
  for (const id of ODD_TOUR_IDS) {
    assert.ok((await stranger.client.from('tourvane_schedule_items').insert({ id: uid('item'), tour_id: id, title: 'Intruder' })).error, id);
    await must(owner.client.from('tourvane_schedule_items').insert({ id: uid('item'), tour_id: id, title: 'Load in', visibility_mode: 'everyone' }), 'team insert');
  }
});

test('a rule written later with the super administrator and tour helper reads the row reach; nothing rewrites a rule', () => {
  const [[helped], [plain]] = ownerRows(`
BEGIN;
CREATE TABLE tourvane_internal.row_reach_probe (tour_id text, tour_date_id text);
DO $$ BEGIN
  EXECUTE format('CREATE POLICY probe ON tourvane_internal.row_reach_probe FOR SELECT TO authenticated USING (%s)',
                 tourvane_internal.super_admin_or_home_reached(ARRAY['tour_id', 'tour_date_id'], 2));
END $$;
CREATE POLICY plain ON tourvane_internal.row_reach_probe FOR UPDATE TO authenticated
  USING (tour_id IN (SELECT tourvane.tour_ids_at(2)) OR (SELECT tourvane.is_super_admin()));
SELECT regexp_replace(qual, '\\s+', ' ', 'g') FROM pg_policies WHERE tablename = 'row_reach_probe' ORDER BY policyname DESC;
ROLLBACK;`);
  assert.equal(helped, "(COALESCE((COALESCE(tour_id, ''::text) = ANY (( SELECT r.r FROM tourvane.kept_row_reach(2) r(r))::text[])), true) OR "
    + 'CASE WHEN (tour_id IS NOT NULL) THEN tourvane.tour_reached(tour_id, 2) '
    + 'WHEN (tour_date_id IS NOT NULL) THEN tourvane.tour_date_reached(tour_date_id, 2) ELSE false END)');
  assert.equal(plain, '((tour_id IN ( SELECT tourvane.tour_ids_at(2) AS tour_ids_at)) OR ( SELECT tourvane.is_super_admin() AS is_super_admin))',
    'a rule stays as written');
});
