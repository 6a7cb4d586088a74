// @vitest-environment node
// The editor runs the Quill that react-quill loads. Exactly one Quill may be installed, and it is the
// one web/package.json declares, so the declared version is the version that edits the notes.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

// The tests run from web/, the folder of package.json.
const readJson = (path: string) => JSON.parse(readFileSync(join(process.cwd(), path), 'utf8'));

describe('the Quill dependency', () => {
  const declared = readJson('package.json').dependencies.quill as string;
  const lock = readJson('package-lock.json') as { packages: Record<string, { version: string; dependencies?: Record<string, string> }> };

  it('is installed once, in the declared version', () => {
    const installed = Object.entries(lock.packages).filter(([path]) => /(^|\/)node_modules\/quill$/.test(path));
    expect(installed.map(([path, entry]) => [path, entry.version])).toEqual([['node_modules/quill', declared]]);
  });

  it('is the version react-quill asks for, so the editor loads the declared one', () => {
    const wanted = lock.packages['node_modules/react-quill'].dependencies?.quill ?? '';
    const major = (version: string) => version.replace(/^[^\d]*/, '').split('.')[0];
    expect(major(declared)).toBe(major(wanted));
    expect(readJson('node_modules/react-quill/package.json').dependencies.quill).toBe(wanted);
    expect(readJson('node_modules/quill/package.json').version).toBe(declared);
  });
});
