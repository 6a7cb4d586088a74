// The access layer and the procedures have one current definition each: every
// access function, view and policy is written by a file of backend/access,
// every other procedure by a file of backend/procedures, which the server
// applies after the versioned migrations whenever their text changed. The
// migrations are applied in the order they were written (written-order.txt,
// then new files by number, each above every one applied). A database built
// afresh and one brought up to date step by step, as the migrations were
// written, end with the same tables, columns, indexes, constraints, policies,
// views, triggers and procedures.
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
const proceduresDir = path.join(root, 'backend/procedures');
const writtenOrderFile = path.join(migrations, 'written-order.txt');
const settingsFile = path.join(root, '.local/backend/settings.conf');
// From this migration on, migrations keep tables, columns, indexes and data moves only.
const AFTER_THE_MOVE = '2201';

const suffix = randomUUID().replaceAll('-', '').slice(0, 12);
const fresh = `tv_access_fresh_${suffix}`;
const upgraded = `tv_access_upgraded_${suffix}`;
const scratchDatabases = [];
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

// A folder holding copies of some migrations (names of the repository's, or [name, text] pairs), optionally the
// written order, and the current definition folders beside it with files added ([name, text] pairs).
function folderWith(name, migrationFiles, { access, procedures, writtenOrder = false } = {}) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(path.join(dir, 'migrations'), { recursive: true });
  for (const file of migrationFiles) {
    if (Array.isArray(file)) fs.writeFileSync(path.join(dir, 'migrations', file[0]), file[1]);
    else fs.copyFileSync(path.join(migrations, file), path.join(dir, 'migrations', file));
  }
  if (writtenOrder === true) fs.copyFileSync(writtenOrderFile, path.join(dir, 'migrations', 'written-order.txt'));
  else if (writtenOrder) fs.writeFileSync(path.join(dir, 'migrations', 'written-order.txt'), writtenOrder.join('\n') + '\n');
  for (const [folder, source, added] of [['access', accessDir, access], ['procedures', proceduresDir, procedures]]) {
    if (!added) continue;
    fs.mkdirSync(path.join(dir, folder));
    for (const file of sqlFiles(source)) fs.copyFileSync(path.join(source, file), path.join(dir, folder, file));
    for (const [file, text] of added) fs.writeFileSync(path.join(dir, folder, file), text);
  }
  return path.join(dir, 'migrations');
}

const sqlFiles = (dir) => fs.readdirSync(dir).filter((file) => file.endsWith('.sql')).sort();
const allMigrations = () => fs.readdirSync(migrations).filter((file) => /^\d{4}_.*\.sql$/.test(file));
const writtenOrder = () => fs.readFileSync(writtenOrderFile, 'utf8').split('\n').filter((line) => line && !line.startsWith('#'));

// A database's schema as comparable text: tables, columns (type, default, nullability, place), indexes,
// constraints, triggers, policies, views, event triggers and every procedure with its grants.
function schemaState(database) {
  const rows = ownerRows(`
WITH s AS (SELECT oid, nspname FROM pg_namespace WHERE nspname !~ '^pg_' AND nspname <> 'information_schema')
SELECT 'relation ' || s.nspname || '.' || c.relname,
       concat_ws(' | ', c.relkind, c.relrowsecurity, c.relforcerowsecurity, c.relacl::text)
  FROM pg_class c JOIN s ON s.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')
UNION ALL
SELECT 'column ' || s.nspname || '.' || c.relname || '.' || a.attname,
       concat_ws(' | ', row_number() OVER (PARTITION BY c.oid ORDER BY a.attnum), format_type(a.atttypid, a.atttypmod),
                 a.attnotnull, pg_get_expr(d.adbin, d.adrelid), a.attidentity, a.attgenerated, a.attacl::text)
  FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN s ON s.oid = c.relnamespace
  LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
 WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND a.attnum > 0 AND NOT a.attisdropped
UNION ALL
SELECT 'index ' || schemaname || '.' || indexname, indexdef FROM pg_indexes WHERE schemaname IN (SELECT nspname FROM s)
UNION ALL
SELECT 'constraint ' || c.conrelid::regclass::text || '.' || c.conname, pg_get_constraintdef(c.oid)
  FROM pg_constraint c JOIN s ON s.oid = c.connamespace
UNION ALL
SELECT 'trigger ' || t.tgrelid::regclass::text || '.' || t.tgname, concat_ws(' ', pg_get_triggerdef(t.oid), t.tgenabled)
  FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN s ON s.oid = c.relnamespace WHERE NOT t.tgisinternal
UNION ALL
SELECT 'function ' || p.oid::regprocedure::text, md5(pg_get_functiondef(p.oid)) || ' ' || coalesce(p.proacl::text, '')
  FROM pg_proc p JOIN s ON s.oid = p.pronamespace WHERE p.prokind IN ('f', 'p')
UNION ALL
SELECT 'policy ' || schemaname || '.' || tablename || '.' || policyname,
       concat_ws(' | ', permissive, roles::text, cmd, qual, with_check)
  FROM pg_policies
UNION ALL
SELECT 'view ' || schemaname || '.' || viewname, definition FROM pg_views WHERE schemaname IN (SELECT nspname FROM s)
UNION ALL
SELECT 'event trigger ' || evtname, concat_ws(' ', evtfoid::regproc::text, evttags::text, evtenabled) FROM pg_event_trigger
ORDER BY 1`, {}, { database });
  return new Map(rows.map(([what, how]) => [what, how]));
}

function differences(a, b) {
  return [...new Set([...a.keys(), ...b.keys()])].filter((key) => a.get(key) !== b.get(key))
    .map((key) => `${key}: ${a.get(key) ?? '(none)'} / ${b.get(key) ?? '(none)'}`);
}

async function scratchDatabase() {
  const database = `tv_order_${randomUUID().replaceAll('-', '').slice(0, 12)}`;
  ownerRows(`CREATE DATABASE ${database}`);
  scratchDatabases.push(database);
  return database;
}

before(async () => {
  for (const database of [fresh, upgraded]) ownerRows(`CREATE DATABASE ${database}`);
});

after(() => {
  for (const database of [fresh, upgraded, ...scratchDatabases]) ownerRows(`DROP DATABASE IF EXISTS ${database} WITH (FORCE)`);
  fs.rmSync(scratch, { recursive: true, force: true });
});

test('a fresh database and one brought up step by step as the migrations were written end with the same schema', async () => {
  // The upgraded database takes the migrations in steps as they reached the main branch, each ending where a
  // later-written file is numbered below one already there (every eighth such place: each step is a start of
  // the server), as a database upgraded at that time saw them. The fresh one is built meanwhile.
  const built = migrate(fresh, migrations);
  const order = writtenOrder();
  const cuts = order.map((file, i) => (order.slice(0, i).some((earlier) => earlier > file) ? i : -1)).filter((i) => i > 0);
  for (const [n, i] of cuts.entries()) {
    if (n % 8 !== 0) continue;
    const step = await migrate(upgraded, folderWith(`step-${i}`, order.slice(0, i), { writtenOrder: true }));
    assert.equal(step.code, 0, step.output);
  }
  const latest = await migrate(upgraded, migrations);
  assert.equal(latest.code, 0, latest.output);
  assert.equal((await built).code, 0, (await built).output);

  const [a, b] = [schemaState(fresh), schemaState(upgraded)];
  assert.ok(a.size > 3000, `${a.size} definitions compared`);
  assert.deepEqual(differences(a, b), [], 'what differs between the fresh and the upgraded database');
  assert.deepEqual([...a.keys()].filter((key) => /^event trigger .*(order|polic)/.test(key)), [],
    'no event trigger rewrites policies after they are written');

  // Both keep the hash of every definition file as applied.
  for (const [dir, table] of [[accessDir, 'access_definitions'], [proceduresDir, 'procedure_definitions']]) {
    const hashes = sqlFiles(dir).map((file) => [file, createHash('sha256').update(fs.readFileSync(path.join(dir, file))).digest('hex')]);
    for (const database of [fresh, upgraded]) {
      assert.deepEqual(ownerRows(`SELECT name, sha256 FROM tourvane_internal.${table} ORDER BY name`, {}, { database }), hashes, database);
    }
  }

  // Applying again with no text changed does nothing.
  const again = await migrate(fresh, migrations);
  assert.equal(again.code, 0, again.output);
  assert.doesNotMatch(again.output, /applied/);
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

// The functions each file of backend/access and backend/procedures defines, by schema-qualified name.
function currentDefinitions() {
  const definedIn = new Map();
  for (const dir of [accessDir, proceduresDir]) {
    for (const file of sqlFiles(dir)) {
      const text = fs.readFileSync(path.join(dir, file), 'utf8');
      for (const [, name] of text.matchAll(/CREATE OR REPLACE (?:FUNCTION|PROCEDURE|VIEW) ([a-z_]+\.[a-z_]+)/g)) {
        definedIn.set(name, [...(definedIn.get(name) ?? []), `${path.basename(dir)}/${file}`]);
      }
    }
  }
  return definedIn;
}

// The functions and procedures a migration's text creates, by schema-qualified name, without the ones it drops
// after creating them (helpers of a data move); one dropped before it is created again is a new definition.
function functionsCreatedBy(sql) {
  const text = sql.replace(/--[^\n]*/g, '');
  const name = '"?(\\w+)"?\\s*\\.\\s*"?(\\w+)"?';
  const last = new Map();
  for (const match of text.matchAll(new RegExp(`(CREATE\\s+(?:OR\\s+REPLACE\\s+)?|DROP\\s+)(?:FUNCTION|PROCEDURE|ROUTINE)\\s+(?:IF\\s+EXISTS\\s+)?${name}`, 'gi'))) {
    last.set(`${match[2]}.${match[3]}`.toLowerCase(), /^CREATE/i.test(match[1]));
  }
  return [...last].filter(([, created]) => created).map(([fn]) => fn);
}

test('every procedure that several migrations define, and every procedure /rpc can call, has one current definition', () => {
  const definedIn = currentDefinitions();
  const twice = [...definedIn].filter(([, where]) => where.length > 1).map(([fn, where]) => `${fn}: ${where}`);
  assert.deepEqual(twice, [], 'defined in more than one file');

  const existing = new Set(ownerRows(`
SELECT DISTINCT n.nspname || '.' || p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema'`).map(([fn]) => fn));
  const callable = ownerRows(`
SELECT 'public.' || p.proname FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace AND p.prokind IN ('f', 'p')
ORDER BY 1`).map(([fn]) => fn);
  assert.ok(callable.includes('public.apply_row_updates') && callable.length >= 24, `${callable.length} procedures /rpc can call`);
  const definitions = new Map();
  for (const file of allMigrations()) {
    for (const fn of functionsCreatedBy(fs.readFileSync(path.join(migrations, file), 'utf8'))) {
      definitions.set(fn, (definitions.get(fn) ?? 0) + 1);
    }
  }
  const several = [...definitions].filter(([fn, count]) => count > 1 && existing.has(fn)).map(([fn]) => fn);
  assert.ok(several.includes('public.deleted_since'), 'the migrations are read');
  const without = [...new Set([...several, ...callable])].filter((fn) => !definedIn.has(fn)).sort();
  assert.deepEqual(without, [], 'procedures without a current definition in backend/procedures or backend/access');
});

test('no migration written after the recorded ones creates a procedure', () => {
  const recorded = new Set(writtenOrder());
  const later = allMigrations().filter((file) => !recorded.has(file)).sort();
  const written = later.flatMap((file) => functionsCreatedBy(fs.readFileSync(path.join(migrations, file), 'utf8'))
    .map((fn) => `${file}: ${fn}`));
  assert.deepEqual(written, [], 'change these in backend/procedures (or backend/access) instead');
  assert.deepEqual(functionsCreatedBy('CREATE FUNCTION public.x() RETURNS int LANGUAGE sql AS $$ SELECT 1 $$;'), ['public.x'], 'the rule reads a definition');
  assert.deepEqual(functionsCreatedBy('CREATE FUNCTION tourvane_internal.move() RETURNS void ...; DROP FUNCTION tourvane_internal.move();'), [],
    'a helper dropped by its migration is no definition');
  assert.deepEqual(functionsCreatedBy('DROP FUNCTION public.x(int); CREATE FUNCTION public.x(text) RETURNS int ...'), ['public.x'],
    'a definition replacing a dropped one is');
});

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

test('every access function and view, and every procedure, has a comment above it', () => {
  const bare = [];
  for (const dir of [accessDir, proceduresDir]) {
    for (const file of sqlFiles(dir)) {
      const lines = fs.readFileSync(path.join(dir, file), 'utf8').split('\n');
      lines.forEach((line, i) => {
        const name = /^CREATE OR REPLACE (?:FUNCTION|PROCEDURE|VIEW) ([a-z_]+\.[a-z_]+)/.exec(line)?.[1];
        if (name && !/^-- \S/.test(lines[i - 1] ?? '')) bare.push(`${file}: ${name}`);
      });
    }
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

test('a definition file that fails stops the start-up with a line naming the file, and changes nothing', async () => {
  const broken = 'CREATE OR REPLACE FUNCTION tourvane.my_id() RETURNS text LANGUAGE sql AS $$ SELECT NULL::text $$;\n'
    + 'SELECT no_such_column FROM tourvane_internal.access_rules;\n';
  const before = schemaState(fresh);
  for (const [folder, file] of [['access', '99_broken.sql'], ['procedures', 'zz_broken.sql']]) {
    const dir = folderWith(`broken-${folder}`, allMigrations(), { access: [], procedures: [], [folder]: [[file, broken]] });
    const failed = await migrate(fresh, dir);
    assert.notEqual(failed.code, 0, folder);
    assert.match(failed.output, new RegExp(`\\[Migrations\\] failed: ${folder}/${file.replace('.', '\\.')}: .*no_such_column`));
    assert.deepEqual(differences(schemaState(fresh), before), [], 'the transaction rolled back');
  }
});

// Every migration leaves its name in a table when applied, so the order of application shows.
const noting = (name) => [`${name}.sql`, `CREATE TABLE IF NOT EXISTS public.applied_in_order (seq bigserial, name text);
INSERT INTO public.applied_in_order (name) VALUES ('${name}');`];
const appliedInOrder = (database) => ownerRows('SELECT name FROM public.applied_in_order ORDER BY seq', {}, { database }).map(([name]) => name);

test('migrations are applied in the order they were written, and a new one numbered below an applied one stops the start-up', async (t) => {
  const cases = [
    { name: 'a fresh database follows the written order, then new files by number',
      steps: [{ files: ['9001_a', '9003_c', '9005_e'], written: ['9003_c.sql', '9001_a.sql'] }],
      applied: ['9003_c', '9001_a', '9005_e'] },
    { name: 'an upgraded database follows the same order',
      steps: [{ files: ['9003_c'], written: ['9003_c.sql', '9001_a.sql'] }, { files: ['9001_a', '9003_c', '9005_e'], written: ['9003_c.sql', '9001_a.sql'] }],
      applied: ['9003_c', '9001_a', '9005_e'] },
    { name: 'a new file numbered below an applied one is refused, and nothing new is applied',
      steps: [{ files: ['9001_a', '9003_c'] }, { files: ['9001_a', '9002_b', '9003_c', '9004_d'],
        refused: /failed: 9002_b\.sql is not applied, but 9003_c\.sql, which comes after it, is/ }],
      applied: ['9001_a', '9003_c'] },
    { name: 'a new file numbered below the written ones is refused',
      steps: [{ files: ['9001_a', '9002_b', '9003_c'], written: ['9001_a.sql', '9003_c.sql'],
        refused: /failed: 9002_b\.sql is numbered at or below 9003, the last migration of written-order\.txt/ }],
      applied: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const database = await scratchDatabase();
      for (const [i, step] of c.steps.entries()) {
        const result = await migrate(database, folderWith(`order-${database}-${i}`, step.files.map(noting), { writtenOrder: step.written }));
        if (step.refused) {
          assert.notEqual(result.code, 0, result.output);
          assert.match(result.output, step.refused);
        } else {
          assert.equal(result.code, 0, result.output);
        }
      }
      const seen = ownerRows("SELECT to_regclass('public.applied_in_order') IS NOT NULL", {}, { database })[0][0] === 't';
      assert.deepEqual(seen ? appliedInOrder(database) : [], c.applied);
    });
  }
});
