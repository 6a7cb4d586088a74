// A stand-in for the desktop shell's bridge object: records every native call and answers the save dialog,
// the download folder and file writes the way a test wants.
import { afterEach, beforeEach, vi } from 'vitest';
import ipcNames from '../../../../context/ipc-names.json';

export interface NativeCall {
  cmd: string;
  args: unknown;
  headers?: Record<string, string>;
}

export interface FakeShell {
  calls: NativeCall[];
  written: Map<string, Uint8Array>;
  remove: () => void;
}

export function installFakeShell(answers: { chosenPath: string | null; downloadDir?: string | null; writeFails?: boolean }): FakeShell {
  const calls: NativeCall[] = [];
  const written = new Map<string, Uint8Array>();
  const bridge = {
    invoke: async (cmd: string, args?: unknown, options?: { headers?: Record<string, string> }) => {
      calls.push({ cmd, args, headers: options?.headers });
      switch (cmd) {
        case 'plugin:path|resolve_directory':
          if (answers.downloadDir === null) throw 'no download folder';
          return answers.downloadDir ?? '/home/crew/Downloads';
        case 'plugin:dialog|save':
          return answers.chosenPath;
        case 'plugin:fs|write_file':
          if (answers.writeFails) throw 'permission denied';
          written.set(decodeURIComponent(options?.headers?.path ?? ''), new Uint8Array(args as Uint8Array));
          return null;
        default:
          throw `unexpected ${cmd}`;
      }
    },
    transformCallback: () => 0,
    convertFileSrc: (path: string) => path,
  };
  const target = window as unknown as Record<string, unknown>;
  target[ipcNames.internalsObject] = bridge;
  return { calls, written, remove: () => delete target[ipcNames.internalsObject] };
}

export function saveDialogOptions(shell: FakeShell): { defaultPath: string; filters: unknown[] } | undefined {
  const call = shell.calls.find((candidate) => candidate.cmd === 'plugin:dialog|save');
  return (call?.args as { options: { defaultPath: string; filters: unknown[] } } | undefined)?.options;
}

/**
 * Per-test set-up of the export tests: a quiet console, link clicks recorded (as `record` describes them)
 * instead of followed, stub object addresses; afterwards no fake shell, page content or spy is left behind.
 * The answered list holds the current test's clicks.
 */
export function recordDownloadClicksForEachTest<T>(record: (link: HTMLAnchorElement) => T): T[] {
  const clicked: T[] = [];
  beforeEach(() => {
    clicked.length = 0;
    for (const method of ['warn', 'error'] as const) vi.spyOn(console, method).mockImplementation(() => {});
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(record(this));
    });
    URL.createObjectURL = vi.fn(() => 'blob:test/1');
    URL.revokeObjectURL = vi.fn();
  });
  afterEach(() => {
    delete (window as unknown as Record<string, unknown>)[ipcNames.internalsObject];
    document.body.innerHTML = '';
    vi.restoreAllMocks();
  });
  return clicked;
}
