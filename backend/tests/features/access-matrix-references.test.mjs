// The access matrix beyond each table's own declaration: rows left behind by
// a deleted parent, columns that name another tenant's record without placing
// the row there, and every remote procedure and edge function called by a
// stranger and by an anonymous caller. Tables, procedures and functions are
// found in the running system, so a new one is checked without being listed.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { anonClient, backendUrl, must, publicKey, serviceClient, serviceKey, signedInUser, uid, joinByInvitation } from './support/backend.mjs';
import { sampleValue } from './support/world.mjs';
import { ownerRows } from './support/ownerSql.mjs';

const service = serviceClient();
let report;
let tables;

before(async () => {
  report = await must(service.rpc('access_rule_report'), 'access_rule_report');
  tables = report.tables.filter((t) => t.rule && t.rule.written !== 'server_only' && t.row_security);
});

// A row of `table` whose first placement key is `key` = `value`; null when the table has no such key.
function placedRow(table, key, value) {
  if (!table.columns.some((c) => c.name === key)) return null;
  const row = { id: uid('left') };
  for (const column of table.columns) {
    if (column.not_null && !column.has_default && !(column.name in row)) row[column.name] = sampleValue(column);
  }
  for (const other of table.rule.parents) if (other !== key && other in row) delete row[other];
  row[key] = value;
  return row;
}

// Places one row in every table that can be placed by `key`; answers [table, id] pairs that were stored.
async function placeEverywhere(key, value, skip = []) {
  const placed = [];
  for (const table of tables) {
    if (skip.includes(table.table) || !table.rule.parents.includes(key)) continue;
    const row = placedRow(table, key, value);
    if (!row) continue;
    const { error } = await service.from(table.table).insert(row);
    if (!error) placed.push([table.table, row.id, key]);
  }
  return placed;
}

async function readable(client, placed) {
  const seen = [];
  for (const [table, id] of placed) {
    const { data } = await client.from(table).select('id').eq('id', id);
    if ((data ?? []).length > 0) seen.push(table);
  }
  return seen;
}

test('a deleted artist leaves its rows to nobody who takes its name or its id', async () => {
  const [owner, heir] = await Promise.all([signedInUser('left-owner'), signedInUser('left-heir')]);
  const artist = { id: uid('artist'), name: `Left ${randomUUID()}`, owner_email: owner.email };
  await must(owner.client.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: 'Left tour', artist_id: artist.id, artist_name: artist.name };
  await must(owner.client.from('tours').insert(tour), 'tour');
  const placed = [
    ...(await placeEverywhere('tour_id', tour.id, ['tours'])),
    ...(await placeEverywhere('artist_id', artist.id, ['artists', 'artist_members'])),
    ...(await placeEverywhere('artist_name', artist.name, ['artists'])),
  ];
  assert.ok(placed.length > 40, `rows placed in ${placed.length} tables`);
  await must(owner.client.from('artists').delete().eq('id', artist.id), 'delete the artist');

  const reused = await heir.client.from('artists').insert({ id: artist.id, name: `Other ${randomUUID()}`, owner_email: heir.email });
  assert.ok(reused.error, 'the id of a deleted artist is not taken again');
  await must(heir.client.from('artists').insert({ id: uid('artist'), name: artist.name, owner_email: heir.email }), 'the same name');
  // Rows placed by the name alone follow the one live artist of that name; every other row stays out of reach.
  const seen = await readable(heir.client, placed.filter(([, , key]) => key !== 'artist_name'));
  assert.deepEqual(seen, [], 'tables of the deleted artist read by the heir of its name');
});

test('a deleted tour leaves its rows to nobody, also not to a tour made again with its id', async () => {
  const [owner, member, squatter] = await Promise.all([signedInUser('gone-owner'), signedInUser('gone-member'), signedInUser('gone-squatter')]);
  const artist = { id: uid('artist'), name: `Gone ${randomUUID()}`, owner_email: owner.email };
  await must(owner.client.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: 'Gone tour', artist_id: artist.id, artist_name: artist.name };
  await must(owner.client.from('tours').insert(tour), 'tour');
  await joinByInvitation(owner, member, 'tour_members', { id: uid('tm'), tour_id: tour.id, tour_role: 'editor' });
  const placed = await placeEverywhere('tour_id', tour.id, ['tours', 'tour_members']);
  assert.ok(placed.length > 30, `rows placed in ${placed.length} tables`);
  await must(owner.client.from('tours').delete().eq('id', tour.id), 'delete the tour');

  const again = await squatter.client.from('tours').insert({ id: tour.id, name: 'Squat', created_by: squatter.id });
  assert.ok(again.error, 'the id of a deleted tour is not taken again');
  for (const [who, user] of [['its former owner', owner], ['its former member', member], ['whoever tried its id', squatter]]) {
    assert.deepEqual(await readable(user.client, placed), [], `${who} reads rows of the deleted tour`);
  }
});

// Columns that name a record of another table without placing the row there, and the table whose
// records they name. Every column of this kind that some table has is planted with the other tenant's id.
const REFERENCES = {
  venue_id: 'tour_dates', tour_date_id: 'tour_dates', show_date_id: 'tour_dates', advance_request_id: 'advance_requests',
  thread_id: 'advance_email_threads', template_id: 'advance_form_templates', scenario_id: 'budget_scenarios',
  budget_id: 'budgets', request_id: 'advance_requests', linked_accommodation_id: 'accommodations',
  linked_travel_info_id: 'tourvane_travel_info', item_id: 'merch_items', response_id: 'advance_responses',
};

// Columns the server's functions follow to another record (a conversation's request and thread): naming
// another tenant's record there is refused outright, not only kept out of sight.
const FOLLOWED = new Set(['advance_request_id', 'thread_id']);

test("a row naming another tenant's record in a column that does not place it is refused or harmless", async () => {
  const [victim, planter] = await Promise.all([signedInUser('ref-victim'), signedInUser('ref-planter')]);
  const tenant = async (user, tag) => {
    const artist = { id: uid('artist'), name: `Ref ${tag} ${randomUUID()}`, owner_email: user.email };
    await must(user.client.from('artists').insert(artist), 'artist');
    const tour = { id: uid('tour'), name: `Ref ${tag}`, artist_id: artist.id };
    await must(user.client.from('tours').insert(tour), 'tour');
    return { artist, tour };
  };
  const [theirs, mine] = await Promise.all([tenant(victim, 'victim'), tenant(planter, 'planter')]);
  // One record of the victim's tour in every referenced table that takes one.
  const records = {};
  for (const referenced of new Set(Object.values(REFERENCES))) {
    const table = tables.find((t) => t.table === referenced);
    if (!table) continue;
    const row = placedRow(table, 'tour_id', theirs.tour.id);
    if (row && !(await service.from(referenced).insert(row)).error) records[referenced] = row.id;
  }
  assert.ok(Object.keys(records).length >= 5, `victim records in ${Object.keys(records)}`);

  let planted = 0;
  for (const table of tables) {
    if (!table.rule.parents.includes('tour_id')) continue;
    for (const column of table.columns) {
      const referenced = REFERENCES[column.name];
      if (!referenced || !records[referenced] || table.rule.parents.indexOf(column.name) === 0) continue;
      const row = placedRow(table, 'tour_id', mine.tour.id);
      if (!row) continue;
      row[column.name] = records[referenced];
      if (table.columns.some((c) => c.name === 'created_by')) row.created_by = planter.id;
      const answer = await planter.client.from(table.table).insert(row);
      if (answer.error) continue; // refused
      assert.ok(!FOLLOWED.has(column.name), `${table.table}.${column.name} took another tour's ${referenced}`);
      planted += 1;
      // Harmless: the victim's team does not meet the planted row beside its own record, and the planter
      // does not reach the victim's record through it.
      const met = await victim.client.from(table.table).select('id').eq(column.name, records[referenced]);
      assert.deepEqual((met.data ?? []).map((r) => r.id).filter((id) => id === row.id), [], `${table.table}.${column.name} met by the victim`);
      const reached = await planter.client.from(referenced).select('id').eq('id', records[referenced]);
      assert.deepEqual(reached.data ?? [], [], `${table.table}.${column.name} opens the victim's ${referenced}`);
    }
  }
  assert.ok(planted > 0, 'some references were planted');
});

// ---------------------------------------------------------------- every procedure and function
// Tenant A's records, with a marker in fields no call names, which no answer to a stranger may hold.
async function secretTenant() {
  const owner = await signedInUser('secret-owner');
  const marker = `secret-${randomUUID()}`;
  // The artist's name is sent in calls (a caller may know it), so it carries no marker.
  const artist = { id: uid('artist'), name: `Band ${randomUUID()}`, owner_email: owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: `${marker} tour`, artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert(tour), 'tour');
  const date = { id: uid('date'), tour_id: tour.id, date: '2027-05-01', name: `${marker} venue`, city: marker };
  await must(service.from('tour_dates').insert(date), 'date');
  const request = { id: uid('req'), tour_id: tour.id, venue_id: date.id, venue_name: marker, category: 'general',
    recipient_email: `promoter-${randomUUID().slice(0, 8)}@venue.test`, status: 'sent', token: randomUUID() };
  await must(service.from('advance_requests').insert(request), 'request');
  const thread = { id: uid('thread'), tour_id: tour.id, advance_request_id: request.id, subject: marker, recipient_email: request.recipient_email };
  await must(service.from('advance_email_threads').insert(thread), 'thread');
  await must(service.from('expenses').insert({ id: uid('exp'), tour_id: tour.id, amount: 4321 }), 'expense');
  await must(service.from('crew_members').insert({ id: uid('crew'), artist_name: artist.name, artist_id: artist.id, crew_name: marker }), 'crew');
  return { owner, marker, artist, tour, date, request, thread };
}

// Everything of the tenant as the service reads it, to tell whether any call changed it.
async function snapshot(a) {
  const parts = [];
  for (const table of report.tables) {
    const names = table.columns.map((c) => c.name);
    const key = ['tour_id', 'artist_id', 'id'].find((k) => names.includes(k) && (k !== 'id' || ['tours', 'artists'].includes(table.table)));
    if (!key) continue;
    const value = key === 'id' ? (table.table === 'tours' ? a.tour.id : a.artist.id) : key === 'tour_id' ? a.tour.id : a.artist.id;
    const { data } = await service.from(table.table).select('*').eq(key, value).order('id');
    parts.push([table.table, data ?? []]);
  }
  const { data: profile } = await service.from('profiles').select('*').eq('id', a.owner.id);
  parts.push(['profiles', profile ?? []]);
  return JSON.stringify(parts);
}

// Arguments for a procedure from its parameter names and types, naming tenant A's records.
function argumentsFor(names, types, a) {
  const args = {};
  names.forEach((name, i) => {
    const type = types[i];
    let value;
    if (/artist_id$/.test(name)) value = a.artist.id;
    else if (/(venue|date)_id$/.test(name)) value = a.date.id;
    else if (/request_id$/.test(name)) value = a.request.id;
    else if (/thread_id$/.test(name)) value = a.thread.id;
    else if (/_id$/.test(name)) value = a.tour.id;
    else if (/_ids$/.test(name)) value = [a.tour.id];
    else if (/email/.test(name)) value = a.owner.email;
    else if (/name$/.test(name)) value = a.artist.name;
    else if (name === 'p_table') value = 'tours';
    else if (type.startsWith('json')) value = { tour_id: a.tour.id, artist_id: a.artist.id };
    else if (type.endsWith('[]')) value = [a.tour.id];
    else if (/^(integer|bigint|numeric|smallint|double|real)/.test(type)) value = 1;
    else if (type === 'boolean') value = false;
    else if (type === 'uuid') value = randomUUID();
    else if (type.startsWith('timestamp')) value = new Date().toISOString();
    else value = a.tour.id;
    args[name] = value;
  });
  return args;
}

test('every remote procedure, called by a stranger and anonymously, reads and writes nothing of another tenant', { timeout: 600000 }, async () => {
  const a = await secretTenant();
  // A stranger who runs a tour of their own, as anyone may.
  const stranger = await signedInUser('secret-stranger');
  await must(service.from('tours').insert({ id: uid('tour'), name: 'Own tour', created_by: stranger.id }), 'own tour');
  const procedures = ownerRows(`
    SELECT p.proname, coalesce(array_to_string(p.proargnames[1:p.pronargs], ','), ''),
           coalesce((SELECT string_agg(format_type(t, NULL), ',' ORDER BY o) FROM unnest(p.proargtypes) WITH ORDINALITY AS x(t, o)), ''),
           has_function_privilege('authenticated', p.oid, 'EXECUTE'), has_function_privilege('anon', p.oid, 'EXECUTE')
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
    WHERE n.nspname = 'public' AND p.prokind = 'f'
      AND (has_function_privilege('authenticated', p.oid, 'EXECUTE') OR has_function_privilege('anon', p.oid, 'EXECUTE'))
    ORDER BY p.proname`);
  assert.ok(procedures.length > 20, `${procedures.length} procedures`);
  const before = await snapshot(a);
  const leaks = [];
  for (const [name, argNames, argTypes, byUser, byAnon] of procedures) {
    const args = argumentsFor(argNames ? argNames.split(',') : [], argTypes ? argTypes.split(',') : [], a);
    const callers = [...(byUser === 't' ? [['stranger', stranger.client]] : []), ...(byAnon === 't' ? [['anonymous', anonClient()]] : [])];
    for (const [who, client] of callers) {
      const answer = await client.rpc(name, args);
      // Neither the tenant's records nor its people: not even whether the owner's address has an account.
      const said = JSON.stringify(answer.data ?? null);
      if (said.includes(a.marker) || said.includes(a.owner.id)) leaks.push(`${name} as ${who}`);
    }
  }
  assert.deepEqual(leaks, [], 'procedures that answered another tenant\'s records');
  assert.equal(await snapshot(a), before, 'no procedure changed another tenant\'s records');
});

test('every edge function, called by a stranger and anonymously, reads and writes nothing of another tenant', { timeout: 600000 }, async () => {
  const listing = await fetch(`${backendUrl}/functions/v1/`, { headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` } });
  assert.equal(listing.status, 200);
  const { functions } = await listing.json();
  assert.ok(functions.length > 30, `${functions.length} functions`);
  const hidden = await fetch(`${backendUrl}/functions/v1/`, { headers: { apikey: publicKey } });
  assert.equal(hidden.status, 404, 'the listing is for the service role only');
  await hidden.arrayBuffer();

  const a = await secretTenant();
  const stranger = await signedInUser('secret-fn-stranger');
  const body = {
    tour_id: a.tour.id, tourId: a.tour.id, artist_id: a.artist.id, artistId: a.artist.id, artist_name: a.artist.name,
    venue_id: a.date.id, venueId: a.date.id, date_id: a.date.id, advance_request_id: a.request.id, request_id: a.request.id,
    thread_id: a.thread.id, thread_ids: [a.thread.id], user_id: a.owner.id, target_user_id: a.owner.id, userId: a.owner.id,
    email: a.owner.email, recipient_email: a.request.recipient_email, module_key: 'budgeting', debug: true,
    budget_id: a.tour.id, scenario_id: a.tour.id, submission_id: a.request.id, id: a.tour.id, ids: [a.tour.id],
    path: `${a.tour.id}/receipts/x.pdf`, paths: [`${a.tour.id}/receipts/x.pdf`], bucket: 'uploads',
  };
  const before = await snapshot(a);
  const leaks = [];
  // The caller's own account goes last: deleting it ends the stranger's calls.
  const ordered = [...functions.filter((name) => name !== 'delete-account'), ...functions.filter((name) => name === 'delete-account')];
  for (const name of ordered) {
    for (const [who, token] of [['anonymous', null], ['stranger', stranger.session.access_token]]) {
      const response = await fetch(`${backendUrl}/functions/v1/${name}`, {
        method: 'POST',
        headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
        body: JSON.stringify(body),
      });
      const text = await response.text();
      if (text.includes(a.marker)) leaks.push(`${name} as ${who} (${response.status})`);
    }
  }
  assert.deepEqual(leaks, [], 'functions that answered another tenant\'s records');
  assert.equal(await snapshot(a), before, 'no function changed another tenant\'s records');
});
