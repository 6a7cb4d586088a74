// The access layer has one current definition: every access function, view
// and policy is written by a file of backend/access, which the server applies
// after the versioned migrations whenever its text changed. A database built
// afresh and one that ran the older migrations first and was brought up to
// date later end with the same functions, views and policies.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash, randomUUID } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ownerRows } from './support/ownerSql.mjs';

const root = process.env.TOURVANE_ROOT ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');
const migrations = path.join(root, 'backend/migrations');
const accessDir = path.join(root, 'backend/access');
const settingsFile = path.join(root, '.local/backend/settings.conf');
// The last migration before the access layer was moved out of the migrations.
const BEFORE_THE_MOVE = '2200';
// From this migration on, migrations keep tables, columns, indexes and data moves only.
const AFTER_THE_MOVE = '2201';

const suffix = randomUUID().replaceAll('-', '').slice(0, 12);
const fresh = `tv_access_fresh_${suffix}`;
const upgraded = `tv_access_upgraded_${suffix}`;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tv-access-'));

function adminUri(database) {
  const line = fs.readFileSync(settingsFile, 'utf8').split('\n').find((l) => l.startsWith('db_admin_uri'));
  return line.replace(/^db_admin_uri\s*=\s*/, '').replace(/dbname=\S+/, `dbname=${database}`);
}

// Runs the server's migrate command on a database with a migrations folder; answers its exit code and output.
function migrate(database, migrationsDir) {
  return new Promise((resolve) => {
    execFile(path.join(root, 'build/backend/tourvane-backend'), ['migrate', '--settings', settingsFile], {
      env: { ...process.env, TOURVANE_DB_ADMIN_URI: adminUri(database), TOURVANE_MIGRATIONS_DIR: migrationsDir },
      maxBuffer: 1 << 24,
    }, (error, stdout, stderr) => resolve({ code: error ? error.code ?? 1 : 0, output: stdout + stderr }));
  });
}

// A folder holding copies of some migrations, and optionally of some access files beside it.
function folderWith(name, migrationFiles, accessFiles = []) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(path.join(dir, 'migrations'), { recursive: true });
  for (const file of migrationFiles) fs.copyFileSync(path.join(migrations, file), path.join(dir, 'migrations', file));
  if (accessFiles.length) fs.mkdirSync(path.join(dir, 'access'));
  for (const [file, text] of accessFiles) fs.writeFileSync(path.join(dir, 'access', file), text);
  return path.join(dir, 'migrations');
}

// What decides access in a database, as comparable text.
function accessState(database) {
  const rows = ownerRows(`
SELECT 'function ' || p.oid::regprocedure::text, md5(pg_get_functiondef(p.oid)) || ' ' || coalesce(p.proacl::text, '')
  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname IN ('tourvane', 'tourvane_internal', 'storage', 'auth', 'public') AND p.prokind IN ('f', 'p')
UNION ALL
SELECT 'policy ' || schemaname || '.' || tablename || '.' || policyname,
       concat_ws(' | ', permissive, roles::text, cmd, qual, with_check)
  FROM pg_policies
UNION ALL
SELECT 'view ' || schemaname || '.' || viewname, definition FROM pg_views WHERE schemaname NOT IN ('pg_catalog', 'information_schema')
UNION ALL
SELECT 'event trigger ' || evtname, evtfoid::regproc::text || ' ' || coalesce(evttags::text, '') FROM pg_event_trigger
ORDER BY 1`, {}, { database });
  return new Map(rows.map(([what, how]) => [what, how]));
}

before(async () => {
  for (const database of [fresh, upgraded]) ownerRows(`CREATE DATABASE ${database}`);
});

after(() => {
  for (const database of [fresh, upgraded]) ownerRows(`DROP DATABASE IF EXISTS ${database} WITH (FORCE)`);
  fs.rmSync(scratch, { recursive: true, force: true });
});

test('a fresh database and one brought up from the older migrations end with the same functions, views and policies', async () => {
  const older = fs.readdirSync(migrations).filter((file) => /^\d{4}_.*\.sql$/.test(file) && file < BEFORE_THE_MOVE);
  const first = await migrate(upgraded, folderWith('older', older));
  assert.equal(first.code, 0, first.output);
  const latest = await migrate(upgraded, migrations);
  assert.equal(latest.code, 0, latest.output);
  const built = await migrate(fresh, migrations);
  assert.equal(built.code, 0, built.output);

  const [a, b] = [accessState(fresh), accessState(upgraded)];
  assert.ok(a.size > 300, `${a.size} definitions compared`);
  const differing = [...new Set([...a.keys(), ...b.keys()])].filter((key) => a.get(key) !== b.get(key));
  assert.deepEqual(differing, [], 'definitions that differ between the fresh and the upgraded database');
  assert.deepEqual([...a.keys()].filter((key) => /^event trigger .*(order|polic)/.test(key)), [],
    'no event trigger rewrites policies after they are written');

  // Both keep the hash of every access file as applied.
  const files = fs.readdirSync(accessDir).filter((file) => file.endsWith('.sql')).sort();
  const hashes = files.map((file) => [file, createHash('sha256').update(fs.readFileSync(path.join(accessDir, file))).digest('hex')]);
  for (const database of [fresh, upgraded]) {
    assert.deepEqual(ownerRows('SELECT name, sha256 FROM tourvane_internal.access_definitions ORDER BY name', {}, { database }), hashes, database);
  }

  // Applying again with no text changed does nothing.
  const again = await migrate(fresh, migrations);
  assert.equal(again.code, 0, again.output);
  assert.doesNotMatch(again.output, /access definitions/);
});

test('every access function and view is defined in exactly one file of backend/access', () => {
  const definedIn = accessDefinitions();
  const twice = [...definedIn].filter(([, where]) => where.length > 1).map(([name, where]) => `${name}: ${where}`);
  assert.deepEqual(twice, [], 'defined in more than one file');
  const accessObjects = ownerRows(`
SELECT n.nspname || '.' || p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname IN ('tourvane', 'storage')
    OR (n.nspname = 'tourvane_internal' AND (p.proname ~ '^(guard_|apply_|kept_|rule_|parent|home_|names_|read_|level_|placement_)'))
UNION SELECT schemaname || '.' || viewname FROM pg_views WHERE schemaname = 'tourvane'
ORDER BY 1`).map(([name]) => name);
  assert.deepEqual(accessObjects.filter((name) => !definedIn.has(name)), [], 'access functions without a current definition');
});

// The functions and views each file of backend/access defines, by schema-qualified name.
function accessDefinitions() {
  const definedIn = new Map();
  for (const file of fs.readdirSync(accessDir).filter((name) => name.endsWith('.sql'))) {
    const text = fs.readFileSync(path.join(accessDir, file), 'utf8');
    for (const [, name] of text.matchAll(/CREATE OR REPLACE (?:FUNCTION|VIEW) ([a-z_]+\.[a-z_]+)/g)) {
      definedIn.set(name, [...(definedIn.get(name) ?? []), file]);
    }
  }
  return definedIn;
}

// What a migration's text writes that belongs to the access layer: functions and views of schemas tourvane and
// storage or named in backend/access, policies, event triggers.
function accessWrittenBy(sql, accessNames) {
  const text = sql.replace(/--[^\n]*/g, '');
  const found = [];
  for (const [, kind, schema, name] of text.matchAll(/CREATE\s+(?:OR\s+REPLACE\s+)?(FUNCTION|PROCEDURE|VIEW)\s+"?(\w+)"?\s*\.\s*"?(\w+)"?/gi)) {
    const qualified = `${schema.toLowerCase()}.${name.toLowerCase()}`;
    if (['tourvane', 'storage'].includes(schema.toLowerCase()) || accessNames.has(qualified)) found.push(`${kind.toLowerCase()} ${qualified}`);
  }
  for (const [statement] of text.matchAll(/(?:CREATE|ALTER)\s+(?:POLICY|EVENT\s+TRIGGER)\s+"?\w+"?/gi)) found.push(statement.replace(/\s+/g, ' '));
  return found;
}

test('every access function and view has a comment above it', () => {
  const bare = [];
  for (const file of fs.readdirSync(accessDir).filter((name) => name.endsWith('.sql'))) {
    const lines = fs.readFileSync(path.join(accessDir, file), 'utf8').split('\n');
    lines.forEach((line, i) => {
      const name = /^CREATE OR REPLACE (?:FUNCTION|VIEW) ([a-z_]+\.[a-z_]+)/.exec(line)?.[1];
      if (name && !/^-- \S/.test(lines[i - 1] ?? '')) bare.push(`${file}: ${name}`);
    });
  }
  assert.deepEqual(bare, []);
});

test('no migration after the move defines an access function, view, policy or event trigger', () => {
  const accessNames = new Set(accessDefinitions().keys());
  assert.ok(accessNames.has('tourvane.tour_ids_at') && accessNames.has('tourvane_internal.apply_access_rule'), 'the access files are read');
  const later = fs.readdirSync(migrations).filter((file) => /^\d{4}_.*\.sql$/.test(file) && file >= AFTER_THE_MOVE).sort();
  const written = later.flatMap((file) => accessWrittenBy(fs.readFileSync(path.join(migrations, file), 'utf8'), accessNames)
    .map((what) => `${file}: ${what}`));
  assert.deepEqual(written, [], 'change these in backend/access instead');
});

test('no event trigger reads or writes the text of policies', () => {
  const triggers = ownerRows(`
SELECT e.evtname, regexp_replace(pg_get_functiondef(e.evtfoid), '\\s+', ' ', 'g')
  FROM pg_event_trigger e ORDER BY 1`);
  assert.ok(triggers.length > 0, 'the event triggers that guard new tables are listed');
  const rewriting = triggers
    .filter(([, definition]) => /pg_get_expr|polqual|polwithcheck|pg_policies|ALTER POLICY/i.test(definition))
    .map(([name]) => name);
  assert.deepEqual(rewriting, []);
});

test('an access file that fails stops the start-up with a line naming the file, and changes nothing', async () => {
  const all = fs.readdirSync(migrations).filter((file) => /^\d{4}_.*\.sql$/.test(file));
  const current = fs.readdirSync(accessDir).map((file) => [file, fs.readFileSync(path.join(accessDir, file), 'utf8')]);
  const broken = folderWith('broken', all, [...current, ['99_broken.sql',
    'CREATE OR REPLACE FUNCTION tourvane.my_id() RETURNS text LANGUAGE sql AS $$ SELECT NULL::text $$;\nSELECT no_such_column FROM tourvane_internal.access_rules;\n']]);
  const before = accessState(fresh);
  const failed = await migrate(fresh, broken);
  assert.notEqual(failed.code, 0);
  assert.match(failed.output, /\[Migrations\] failed: access\/99_broken\.sql: .*no_such_column/);
  assert.deepEqual(accessState(fresh), before, 'the transaction rolled back');
});
