// The access matrix: every table of schema public, found in the database, has
// a declaration of who may read, insert, update and delete its rows, and the
// running server does exactly that. Each actor of a two-tenant world tries
// every operation on a fresh row of tenant A, moves each placement key to
// tenant B's parent, and rewrites the row's creator; a service read decides
// what really happened.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { anonClient, serviceClient, uid } from './support/backend.mjs';
import { ACTORS, LEVELS, buildWorld, inParallel, parentLevel, artistLevel, moneyLevel, merchAdmitted, sampleValue } from './support/world.mjs';

let world;
let report;

before(async () => {
  const [built, answer] = await Promise.all([buildWorld(), serviceClient().rpc('access_rule_report')]);
  world = built;
  if (answer.error) throw new Error(`access_rule_report: ${answer.error.message}`);
  report = answer.data;
});

const tokens = (rule) => (rule ?? 'nobody').trim().split(/\s+/);
const levelOf = (token) => LEVELS[token.split(':')[1]];

// ---------------------------------------------------------------- rows
// Rows of other users' memberships are unique per user: their owner is nobody of the world.
const MEMBERSHIP_TABLES = new Set(['artist_members', 'tour_members']);
// Rows that give the user they name (ownerA) reach over their parent. While one probe moves such a row to
// tenant B, ownerA reaches B, which would change what every other probe expects of ownerA: these probes run
// one at a time, after the others.
const GRANTING_TABLES = new Set(['artist_permissions', 'organisation_members']);

// Who a row's owner column names: an actor (their id or e-mail) or nobody.
function ownerValue(rule, person) {
  if (!person) return rule.owner_column.includes('email') ? `nobody-${randomUUID()}@example.test` : `nobody-${randomUUID()}`;
  return rule.owner_column.includes('email') ? person.email : person.id;
}

// A row of `table` placed in tenant A; `owner` is the person its owner column names (null: nobody).
function rowFor(table, owner, creator) {
  const { rule, columns } = table;
  const row = { id: uid('m') };
  for (const column of columns) {
    if (column.not_null && !column.has_default && !(column.name in row)) row[column.name] = sampleValue(column);
  }
  for (const key of rule.parents) row[key] = world.A.parents[key];
  if (table.table === 'artists') Object.assign(row, { name: `Matrix ${randomUUID()}`, owner_email: world.users.ownerA.email });
  if (rule.owner_column && rule.owner_column !== 'id' && rule.owner_column !== 'created_by') row[rule.owner_column] = ownerValue(rule, owner);
  if (columns.some((c) => c.name === 'created_by')) row.created_by = creator?.id ?? null;
  if (columns.some((c) => c.name === 'link')) row.link = '/';
  return row;
}

// ---------------------------------------------------------------- what the declaration says
// The parent a row belongs to: the first placement key it names.
const homeOf = (rule, row) => rule.parents.find((key) => row[key] != null);
const tenantOf = (row, key) => (row[key] === world.B.parents[key] ? 'B' : 'A');

function selfLevel(table, actor) {
  if (table === 'artists') return { ownerA: 4, superAdmin: 4, platformAdmin: 1 }[actor] ?? 0;
  return artistLevel(actor, 'A'); // a tour of artist A
}

function holds(table, rule, token, actor, row) {
  const person = world.users[actor];
  const home = homeOf(rule, row);
  if (token.startsWith('parent:')) return home !== undefined && parentLevel(actor, home, tenantOf(row, home)) >= levelOf(token);
  if (token.startsWith('self:')) return selfLevel(table, actor) >= levelOf(token);
  // A tour's money: its level on the tour, for callers passing the money-module test.
  if (token.startsWith('money:')) return home === 'tour_id' && moneyLevel(actor, tenantOf(row, home)) >= levelOf(token);
  // Merch: the module admits the caller for the tour of the row's home parent.
  if (token === 'merch') return home !== undefined && merchAdmitted(actor, tenantOf(row, home));
  switch (token) {
    case 'creator': return home === undefined && row.created_by != null && row.created_by === person.id;
    case 'author': return row.created_by != null && row.created_by === person.id;
    case 'owner': {
      const value = row[rule.owner_column] ?? row.created_by;
      return value != null && (value === person.id || String(value).toLowerCase() === person.email);
    }
    case 'signed_in': case 'everyone': return true;
    case 'privileged': return actor === 'platformAdmin' || actor === 'superAdmin';
    case 'super_admin': return actor === 'superAdmin';
    case 'platform_admin': return actor === 'platformAdmin';
    case 'invitee': case 'colleague': case 'nobody': return false;
    // The sample rows name no team of the world and are addressed to nobody in it.
    case 'team_owner': case 'recipient': case 'support_inbox': return false;
    default: throw new Error(`unknown access token ${token} of ${table}`);
  }
}

// A membership names another person's user id only when a super administrator (or the server) writes
// it: everyone else adds people through an invitation they claim (backend/access/50_guards.sql).
const namesAnotherMember = (table, actor, row) =>
  MEMBERSHIP_TABLES.has(table) && row.user_id != null && row.user_id !== world.users[actor]?.id && actor !== 'superAdmin';

// Whether `actor` may do what `ruleText` allows on `row`; a written row must name parents the writer sees.
function allows(table, rule, ruleText, actor, row, written) {
  if (actor === 'anonymous') return !written && tokens(ruleText).includes('everyone');
  const any = tokens(ruleText).some((token) => holds(table, rule, token, actor, row));
  if (!written || tokens(ruleText).includes('author')) return any;
  return any && rule.parents.every((key) => row[key] == null || parentLevel(actor, key, tenantOf(row, key)) >= 1);
}

// ---------------------------------------------------------------- what the server does
async function serviceRow(table, id) {
  const { data, error } = await world.service.from(table).select('*').eq('id', id).maybeSingle();
  if (error) throw new Error(`service read of ${table}: ${error.message}`);
  return data;
}
async function serviceWrite(table, action) {
  const { error } = await action(world.service.from(table));
  if (error) throw new Error(`service write of ${table}: ${error.message}`);
}

// Tries one change as the actor; answers whether the stored row took it, and puts the old value back.
async function tryChange(table, actor, row, column, value) {
  await world.users[actor].client.from(table).update({ [column]: value }).eq('id', row.id);
  const after = await serviceRow(table, row.id);
  const took = after !== null && after[column] === value;
  if (took) await serviceWrite(table, (t) => t.update({ [column]: row[column] }).eq('id', row.id));
  return took;
}

async function probe(table, actor) {
  const { rule } = table;
  const name = table.table;
  const person = world.users[actor];
  const client = person.client;
  const outcomes = [];
  const note = (what, expected, actual) => outcomes.push({ what, expected, actual });

  if (rule.written === 'server_only') {
    const read = await client.from(name).select('*').limit(1);
    note('read', false, !read.error && read.data.length > 0);
    const insert = await client.from(name).insert(rowFor(table, null, null));
    note('insert', false, !insert.error);
    return outcomes;
  }

  const owner = MEMBERSHIP_TABLES.has(name) ? null : world.users.ownerA;
  const row = rowFor(table, owner, world.users.ownerA);
  await serviceWrite(name, (t) => t.insert(row));
  const stored = await serviceRow(name, row.id);

  const read = await client.from(name).select('id').eq('id', row.id);
  note('read', allows(name, rule, rule.read_rule, actor, stored, false), !read.error && read.data.length === 1);

  const mayUpdate = allows(name, rule, rule.update_rule, actor, stored, false) && allows(name, rule, rule.update_rule, actor, stored, true);
  if ('updated_at' in stored) {
    const stamp = new Date(Date.parse('2030-01-01T00:00:00.000Z') + Math.floor(Math.random() * 1e9)).toISOString();
    await client.from(name).update({ updated_at: stamp }).eq('id', row.id);
    const after = await serviceRow(name, row.id);
    note('update', mayUpdate, after !== null && after.updated_at === stamp);
  }

  // Moving the row to tenant B's parent.
  const keyRule = rule.key_rule ? tokens(rule.key_rule) : null;
  for (const key of rule.parents) {
    const value = world.B.parents[key];
    const home = homeOf(rule, stored) === key;
    const levelTokens = (keyRule ?? tokens(rule.update_rule)).filter((t) => t.startsWith('parent:') || t.startsWith('self:') || t.startsWith('money:'));
    const needed = keyRule || home ? Math.max(1, ...levelTokens.map(levelOf)) : 1;
    const expected = mayUpdate && (!keyRule || allows(name, rule, rule.key_rule, actor, stored, false))
      && parentLevel(actor, key, 'B') >= needed;
    note(`move ${key}`, expected, await tryChange(name, actor, stored, key, value));
  }
  // Handing the row to another user (one outside the world, so that no grant changes under the other probes).
  if (rule.owner_column && !['id', 'created_by'].includes(rule.owner_column)) {
    const value = ownerValue(rule, null);
    const moved = { ...stored, [rule.owner_column]: value };
    const expected = mayUpdate && (!keyRule || allows(name, rule, rule.key_rule, actor, stored, false))
      && allows(name, rule, rule.update_rule, actor, moved, true) && !namesAnotherMember(name, actor, moved);
    note(`move ${rule.owner_column}`, expected, await tryChange(name, actor, stored, rule.owner_column, value));
  }
  // The creator is the server's to say.
  if ('created_by' in stored) note('rewrite created_by', false, await tryChange(name, actor, stored, 'created_by', world.users.ownerB.id));

  await client.from(name).delete().eq('id', row.id);
  const gone = (await serviceRow(name, row.id)) === null;
  note('delete', allows(name, rule, rule.delete_rule, actor, stored, false), gone);
  if (!gone) await serviceWrite(name, (t) => t.delete().eq('id', row.id));

  // A new row in tenant A: for oneself where the rule is about owners, else for nobody of the world.
  const ownsInsert = tokens(rule.insert_rule).includes('owner');
  const fresh = rowFor(table, ownsInsert && actor !== 'anonymous' ? person : null, person.id ? person : null);
  if (name === 'artists' && person.email) fresh.owner_email = person.email;
  const insert = await client.from(name).insert(fresh);
  const expectedRow = { ...fresh, created_by: person.id ?? null };
  note('insert', allows(name, rule, rule.insert_rule, actor, expectedRow, true) && !namesAnotherMember(name, actor, expectedRow), !insert.error);
  if (!insert.error) await serviceWrite(name, (t) => t.delete().eq('id', fresh.id));
  return outcomes;
}

// Columns named like a placement key that name something else: an advance request's template_id is
// its form template (the request hangs on its tour), not a task template.
const NOT_PLACEMENT = new Set(['advance_requests.template_id']);

// ---------------------------------------------------------------- tests
test('every table of schema public is declared, guarded and placed by all its keys', () => {
  const undeclared = report.tables.filter((t) => !t.rule).map((t) => t.table);
  assert.deepEqual(undeclared, [], 'tables without an access declaration');
  const unguarded = report.tables.filter((t) => !t.row_security).map((t) => t.table);
  assert.deepEqual(unguarded, [], 'tables without row-level security');
  const unplaced = report.tables.flatMap((t) => report.placement_keys
    .filter((key) => t.columns.some((c) => c.name === key) && t.rule.written !== 'server_only' && !t.rule.parents.includes(key))
    .map((key) => `${t.table}.${key}`))
    .filter((column) => !NOT_PLACEMENT.has(column));
  assert.deepEqual(unplaced, [], 'placement keys the declaration leaves out');
});

test('each actor reaches exactly what the declaration allows, on every table', { timeout: 600000 }, async () => {
  const jobs = report.tables.flatMap((table) => ACTORS.map((actor) => ({ table, actor })));
  const run = async ({ table, actor }) => (await probe(table, actor)).map((o) => ({ ...o, table: table.table, actor }));
  const granting = (job) => GRANTING_TABLES.has(job.table.table);
  const results = [
    ...(await inParallel(jobs.filter((job) => !granting(job)), 24, run)),
    ...(await inParallel(jobs.filter(granting), 1, run)),
  ];
  const wrong = results.flat().filter((o) => o.expected !== o.actual)
    .map((o) => `${o.table} ${o.actor} ${o.what}: expected ${o.expected ? 'allowed' : 'refused'}, was ${o.actual ? 'allowed' : 'refused'}`);
  assert.deepEqual(wrong, []);
});

// The public venue directory's submission form and its e-mail confirmation; the public advance form.
const PUBLIC_PROCEDURES = ['open_advance_form', 'public_submit_venue', 'public_verify_venue_submission', 'submit_advance_form'];

test('no procedure is callable anonymously unless granted on purpose', async () => {
  assert.deepEqual(report.anon_procedures, PUBLIC_PROCEDURES);
  const anonymous = await anonClient().rpc('access_rule_report');
  assert.ok(anonymous.error, 'a procedure created after the defaults changed is closed to anonymous callers');
  const signedIn = await world.users.stranger.client.rpc('access_rule_report');
  assert.ok(signedIn.error, 'and the report is for the server only');
});
