// The bench's seed script at a tiny scale: the rows it writes, accounts that
// sign in through the real server and see exactly their tours, the same rows
// on every run, and removal of everything it wrote.
// Runs alone: the seed writes and removes its rows with row triggers off and makes every session's cached access
// answers stale.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { createHash, randomBytes } from 'node:crypto';

import { anonClient, serviceClient } from './support/backend.mjs';

const seedScript = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../scripts/seed.sh');
const prefix = `st${randomBytes(4).toString('hex')}`;
const scale = '0.004'; // 4 artists, 40 tours, 800 show dates, 20 accounts
const password = 'tourvane-bench-password';
const seed = (...args) => execFileSync('bash', [seedScript, '--prefix', prefix, ...args], { encoding: 'utf8' });
const md5 = (text) => createHash('md5').update(text).digest('hex');
// Seeded ids are UUIDs made of the prefix's tag, the kind and the row number (seed.sql).
const tag = md5(prefix).slice(0, 8);
const idOf = (kind, n) => `${tag}-${md5(kind).slice(0, 4)}-0000-8000-${String(n).padStart(12, '0')}`;
const seededPattern = `${tag}-____-0000-8000-%`;
const emailOf = (n) => `${prefix}-user-${String(n).padStart(7, '0')}@bench.tourvane.test`;

async function seededIds(table) {
  const { data, error } = await serviceClient().from(table).select('id').like('id', seededPattern).order('id');
  if (error) throw new Error(`${table}: ${error.message}`);
  return data.map((row) => row.id);
}

async function signIn(n) {
  const client = anonClient();
  const { error } = await client.auth.signInWithPassword({ email: emailOf(n), password });
  return { client, error };
}

before(() => seed('--scale', scale, '--no-analyze'));
after(() => seed('--remove'));

const expectedRows = {
  artists: 4, artist_members: 16, artist_permissions: 4, organisations: 1, tours: 40, tour_members: 3 * 40 + 20,
  tour_dates: 800, tourvane_schedule_items: 2400, tourvane_venue_details: 400, tourvane_contacts: 240,
  tourvane_notes: 160, budgets: 40, budget_items: 800, expenses: 480, income: 160, salary_line_items: 120,
};
for (const [table, count] of Object.entries(expectedRows)) {
  test(`the seed writes ${count} rows of ${table} at this scale`, async () => {
    assert.equal((await seededIds(table)).length, count);
  });
}

test('every seeded account has its profile', async () => {
  const { data, error } = await serviceClient().from('profiles').select('email').like('email', `${prefix}-user-%`);
  assert.equal(error, null);
  assert.deepEqual(data.map((p) => p.email).sort(), Array.from({ length: 20 }, (_, i) => emailOf(i + 1)));
});

test('the user of 20 tours signs in through the server and reads exactly those tours', async () => {
  const { client, error } = await signIn(2);
  assert.equal(error, null);
  const { data, error: readError } = await client.from('tours').select('id').order('id');
  assert.equal(readError, null);
  // Tours 1, 3, 5, ... 39: one in every 40 / 20, spread over the company.
  assert.deepEqual(data.map((t) => t.id), Array.from({ length: 20 }, (_, j) => idOf('tour', 1 + j * 2)));
});

test('the super administrator reads every seeded tour', async () => {
  const { client, error } = await signIn(1);
  assert.equal(error, null);
  const { data } = await client.from('tours').select('id').like('id', seededPattern);
  assert.equal(data.length, 40);
});

test('seeding again writes the same rows', async () => {
  const read = async () => (await serviceClient().from('expenses').select('*').like('id', seededPattern).order('id')).data;
  const first = await read();
  seed('--scale', scale, '--no-analyze');
  assert.deepEqual(await read(), first);
  assert.equal(first.length, expectedRows.expenses);
});

test('removal deletes the rows and the accounts of the prefix', async () => {
  seed('--remove');
  for (const table of ['tours', 'tourvane_schedule_items', 'expenses']) assert.deepEqual(await seededIds(table), []);
  const { error } = await signIn(2);
  assert.match(error?.message ?? '', /Invalid login credentials/);
  seed('--scale', scale, '--no-analyze'); // the hooks remove it again; the tests above may run in any order
});
