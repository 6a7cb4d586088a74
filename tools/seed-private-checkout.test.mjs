// A checkout under a private folder (a home folder of mode 0700) must seed the local database: the
// scripts that hand a checkout file to the postgres user pass its content, never its name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = resolve(import.meta.dirname, '..');
const pointer = join(root, '.local/pg-location');
const cluster = existsSync(pointer) ? readFileSync(pointer, 'utf8').trim() : null;

function ownerQuery(sql) {
  return execFileSync('runuser', ['-u', 'postgres', '--', '/usr/lib/postgresql/15/bin/psql', '-X', '-q', '-tA', '-h', join(cluster, 'run'),
    '-p', process.env.TOURVANE_PG_PORT ?? '54322', '-d', 'tourvane'], { input: sql, encoding: 'utf8' }).trim();
}

test('the seed runs from a checkout the postgres user cannot read', { skip: cluster === null && 'no local backend (make backend)' }, (t) => {
  const home = mkdtempSync(join(tmpdir(), 'tourvane-private-'));
  chmodSync(home, 0o700);
  const checkout = join(home, 'checkout');
  mkdirSync(join(checkout, 'backend/scripts'), { recursive: true });
  mkdirSync(join(checkout, '.local'));
  for (const name of ['seed.sh', 'seed.sql']) copyFileSync(join(root, 'backend/scripts', name), join(checkout, 'backend/scripts', name));
  writeFileSync(join(checkout, '.local/pg-location'), cluster + '\n');
  assert.equal(statSync(home).mode & 0o777, 0o700);

  const prefix = 'priv' + process.pid.toString(36).slice(-6);
  const seed = (...args) => execFileSync('bash', [join(checkout, 'backend/scripts/seed.sh'), '--prefix', prefix, ...args],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => {
    try {
      seed('--remove');
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });
  seed('--scale', '0.001', '--no-analyze');
  // Seeded tours' ids begin with the prefix's tag and the kind's (seed.sql).
  assert.equal(ownerQuery(`SELECT count(*) FROM public.tours WHERE id LIKE left(md5('${prefix}'), 8) || '-' || left(md5('tour'), 4) || '-%'`), '20');
});
