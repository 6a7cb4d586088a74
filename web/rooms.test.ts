// @vitest-environment node
// Counts the imports that run from a lower room to a higher one (rooms.mjs), read with TypeScript's own parser
// rather than the linter's, over every source file of the front end.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import { OUTSIDE_ROOMS, roomOf, upwardImport } from './rooms.mjs';

const WEB = import.meta.dirname;
const NOT_SOURCE = new Set(['node_modules', 'dist', 'e2e', 'public']);

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return NOT_SOURCE.has(entry.name) ? [] : sourceFiles(path);
    return /\.(ts|tsx)$/.test(entry.name) && !entry.name.endsWith('.d.ts') ? [relative(WEB, path).split(sep).join('/')] : [];
  });
}

/** Every module a file names: imports of every kind (TypeScript's pre-processor) and the test runner's replacements. */
function namedModules(text: string): string[] {
  const named = ts.preProcessFile(text, true, true).importedFiles.map((file) => file.fileName);
  for (const match of text.matchAll(/\bvi\.(?:doMock|mock|unmock|doUnmock|importActual|importMock)(?:<[^>]*>)?\(\s*['"]([^'"]+)['"]/g)) named.push(match[1]);
  return named;
}

const files = sourceFiles(WEB);
const arrows = files.flatMap((file) => namedModules(readFileSync(join(WEB, file), 'utf8')).map((specifier) => ({ file, specifier })));

describe('rooms', () => {
  it('no module imports from a room above its own, outside the route table', () => {
    const upward = arrows.flatMap(({ file, specifier }) => {
      const found = upwardImport(file, specifier);
      return found ? [`${file} -> ${found.target}`] : [];
    });
    expect(arrows.length).toBeGreaterThan(5000);
    expect(upward).toEqual([]);
  });

  it('all code lies in a room; outside them only scripts and tests of every room at once', () => {
    const outside = files.filter((file) => file.includes('/') && roomOf(file) === null);
    expect(outside.filter((file) => !OUTSIDE_ROOMS.includes(file.split('/')[0]))).toEqual([]);
    expect(outside.filter((file) => file.startsWith('acrossRooms/') && !/\.test\.tsx?$/.test(file))).toEqual([]);
  });
});
