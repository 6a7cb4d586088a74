// SQL run by the database owner on the local cluster (psql as the postgres
// system user, as the seed script does): what no client of the server may see,
// such as the policies themselves or the functions a statement called.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const root = process.env.TOURVANE_ROOT ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../..');
const socketDir = () => path.join(fs.readFileSync(path.join(root, '.local/pg-location'), 'utf8').trim(), 'run');

// The rows the script's last statement printed, each as an array of fields.
// `vars` become psql variables (:'name' in the script quotes them safely);
// `database` is another database of the local cluster.
export function ownerRows(script, vars = {}, { database = 'tourvane' } = {}) {
  const args = ['-u', 'postgres', '--', '/usr/lib/postgresql/15/bin/psql', '-X', '-q', '-tA', '-F', '\t',
    '-v', 'ON_ERROR_STOP=1', '-h', socketDir(), '-p', process.env.TOURVANE_PG_PORT ?? '54322', '-d', database];
  for (const [name, value] of Object.entries(vars)) args.push('-v', `${name}=${value}`);
  const out = execFileSync('runuser', args, { input: script, encoding: 'utf8' });
  return out.split('\n').filter((line) => line !== '').map((line) => line.split('\t'));
}
