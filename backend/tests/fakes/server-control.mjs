// Restarts the local backend server the feature tests run against, the way a
// developer would (stop the process, `local.sh start`), optionally with extra
// environment such as a fake provider's address. backend/scripts/test.sh runs
// every file that calls it on its own, so no other test sees the restart.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export const root = process.env.TOURVANE_ROOT ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const alive = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };

export async function restartServer(extraEnvironment = {}) {
  const pidFile = path.join(root, '.local/backend/server.pid');
  const pid = Number(fs.readFileSync(pidFile, 'utf8'));
  if (pid > 0 && alive(pid)) {
    process.kill(pid, 'SIGTERM');
    for (let waited = 0; alive(pid); waited += 50) {
      if (waited > 10000) throw new Error('the server did not stop');
      await sleep(50);
    }
  }
  execFileSync('bash', [path.join(root, 'backend/scripts/local.sh'), 'start'], {
    stdio: 'ignore', env: { ...process.env, ...extraEnvironment },
  });
}
