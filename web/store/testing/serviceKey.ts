// The local backend's service key, for integration tests that must see or change rows past row-level security.
import { readFileSync } from 'node:fs';
import { localBackendEnvPath } from '../../backend/testing/localBackend';

export function localBackendServiceKey(): string {
  const line = readFileSync(localBackendEnvPath(), 'utf8')
    .split('\n')
    .find((entry) => entry.startsWith('BACKEND_SERVICE_KEY='));
  const key = line?.slice('BACKEND_SERVICE_KEY='.length).trim();
  if (!key) throw new Error(`${localBackendEnvPath()} lacks BACKEND_SERVICE_KEY`);
  return key;
}
