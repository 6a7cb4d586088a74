// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';

// The outcome of a user's action is a toast, a refused field is told beside the field, and a question
// goes to the app's confirmation dialog. The window's own message box is never the way: in the desktop
// program it is a native panel that does not wait, and it mixes a second form into the same kind of event.
const WEB = join(import.meta.dirname, '..', '..');
const SKIPPED_FOLDERS = new Set(['node_modules', 'e2e', 'dist', 'testing']);
const SOURCE = /\.(ts|tsx)$/;
const TEST = /\.test\.(ts|tsx)$/;

// Places allowed to show the window's message box, each with its reason. Only code that runs where no
// React tree exists (and so no toaster) may be listed.
const ALLOWED: Record<string, string> = {};

// `window.alert` in any form, or a bare `alert(...)` call (not a method of another object such as
// `deps.alert(...)`, and not the declaration `alert(text: string): void` of such a method).
const WINDOW_ALERT = /\bwindow\s*\.\s*alert\b|(?<![.\w$])alert\s*\((?!\s*\w+\s*:)/;

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return SKIPPED_FOLDERS.has(entry.name) ? [] : sources(path);
    return SOURCE.test(entry.name) && !TEST.test(entry.name) && !entry.name.endsWith('.d.ts') ? [path] : [];
  });
}

function alertLines(text: string): number[] {
  return text.split('\n').flatMap((line, index) => {
    const code = line.replace(/\/\/.*$/, '');
    return WINDOW_ALERT.test(code) ? [index + 1] : [];
  });
}

describe('feedback forms', () => {
  it('the pattern finds the window message box in its forms and leaves injected reporters alone', () => {
    const found = (line: string) => alertLines(line).length > 0;
    expect(['window.alert("Saved")', "  alert('Failed to copy')", 'const show = window.alert;', 'x ? alert(a) : b'].map(found)).toEqual([true, true, true, true]);
    expect(['deps.alert(text)', '  alert(text: string): void;', '// window.alert("old")', "getByRole('alert')"].map(found)).toEqual([false, false, false, false]);
  });

  it('no page shows an action outcome in the window message box', () => {
    const offenders = sources(WEB).flatMap((path) => {
      const name = relative(WEB, path);
      if (ALLOWED[name]) return [];
      return alertLines(readFileSync(path, 'utf8')).map((line) => `${name}:${line}`);
    });
    expect(offenders).toEqual([]);
  });
});
