import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import ipcNames from '../../../context/ipc-names.json';
import { localFileName, openFile, opensWithDefaultApplication } from './openFile';

const STORED = 'http://127.0.0.1:9/storage/v1/object/sign/uploads/day/run.sh?token=t';

interface Shell {
  calls: { cmd: string; args: unknown }[];
  remove: () => void;
}

function installShell(refuseUrls = false): Shell {
  const calls: Shell['calls'] = [];
  const target = window as unknown as Record<string, unknown>;
  target[ipcNames.internalsObject] = {
    invoke: async (cmd: string, args?: unknown) => {
      calls.push({ cmd, args });
      if (cmd === 'plugin:opener|open_url' && refuseUrls) throw 'scheme not allowed';
      if (cmd === 'plugin:path|resolve_directory') return '/home/crew/.local/share/tourvane';
      if (cmd === 'plugin:fs|mkdir') throw 'File exists (os error 17)';
      if (cmd === 'plugin:dialog|save') return '/home/crew/Downloads/chosen';
      return null;
    },
    transformCallback: () => 0,
    convertFileSrc: (path: string) => path,
  };
  return { calls, remove: () => delete target[ipcNames.internalsObject] };
}

const commands = (shell: Shell) => shell.calls.map((call) => call.cmd).filter((cmd) => cmd !== 'plugin:path|resolve_directory');

describe('openFile on the desktop', () => {
  let shell: Shell;
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response(new Uint8Array([1, 2, 3])));
    vi.spyOn(window, 'open').mockImplementation(() => null);
  });
  afterEach(() => {
    shell?.remove();
    vi.restoreAllMocks();
  });

  it.each([
    ['Set list.pdf', ['plugin:fs|mkdir', 'plugin:fs|write_file', 'plugin:opener|open_path']],
    ['photo.JPEG', ['plugin:fs|mkdir', 'plugin:fs|write_file', 'plugin:opener|open_path']],
    ['track.mp3', ['plugin:fs|mkdir', 'plugin:fs|write_file', 'plugin:opener|open_path']],
    ['clip.mov', ['plugin:fs|mkdir', 'plugin:fs|write_file', 'plugin:opener|open_path']],
    ['run.sh', ['plugin:dialog|save', 'plugin:fs|write_file']],
    ['launcher.desktop', ['plugin:dialog|save', 'plugin:fs|write_file']],
    ['page.html', ['plugin:dialog|save', 'plugin:fs|write_file']],
    ['no-extension', ['plugin:dialog|save', 'plugin:fs|write_file']],
  ])('a stored %s', async (name, expected) => {
    shell = installShell();
    await openFile(STORED, name);
    expect(commands(shell)).toEqual(expected);
  });

  it('writes an openable file into the attachments folder under its safe name', async () => {
    shell = installShell();
    await openFile(STORED, 'Set list (final).pdf');
    expect(shell.calls.find((call) => call.cmd === 'plugin:opener|open_path')?.args).toEqual({ path: '/home/crew/.local/share/tourvane/attachments/Set_list_final_.pdf' });
  });

  it('hands an outside address to the opener', async () => {
    shell = installShell();
    await openFile('https://example.test/spec.pdf', 'spec.pdf');
    expect(commands(shell)).toEqual(['plugin:opener|open_url']);
  });

  it('reports a refused address instead of opening it inside the program', async () => {
    shell = installShell(true);
    await expect(openFile('sms:+441234', 'x')).rejects.toThrow('scheme not allowed');
    expect(window.open).not.toHaveBeenCalled();
  });

  it('reports a failed download with its status', async () => {
    shell = installShell();
    vi.mocked(fetch).mockResolvedValue(new Response('no', { status: 403 }));
    await expect(openFile(STORED, 'a.pdf')).rejects.toThrow('Download failed: 403');
    expect(commands(shell)).toEqual([]);
  });
});

describe('file names', () => {
  it.each([
    ['a.PDF', true],
    ['archive.tar.gz', false],
    ['.pdf', false],
    ['script.SH', false],
  ])('%s opens with the default application: %s', (name, expected) => {
    expect(opensWithDefaultApplication(name)).toBe(expected);
  });

  it.each([
    [null, 'file'],
    ['..', 'file'],
    ['../../etc/passwd', '.._.._etc_passwd'],
    ['Résumé 2026.pdf', 'R_sum_2026.pdf'],
  ])('%j is written as %s', (name, expected) => {
    expect(localFileName(name)).toBe(expected);
  });
});

describe('openFile in a browser', () => {
  const PDF = 'http://127.0.0.1:9/storage/v1/object/sign/uploads/receipts/1-abc-scan.pdf?token=t';
  let opened: string[];
  beforeEach(() => {
    opened = [];
    vi.spyOn(window, 'open').mockImplementation((address) => {
      opened.push(String(address));
      return null;
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    URL.createObjectURL = vi.fn(() => 'blob:http://localhost/pdf-1');
  });
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['a stored PDF, from its bytes (stored files are served sandboxed)', PDF, 'application/pdf', 'blob:http://localhost/pdf-1'],
    ['a stored picture, at its own address', STORED, 'image/png', STORED],
    ['a page stored as a PDF with a parameter, at its own address', PDF, 'application/pdf;,text/html', PDF],
    ['an outside address, as it is', 'https://example.test/spec.pdf', 'application/pdf', 'https://example.test/spec.pdf'],
  ])('%s', async (_case, address, type, shown) => {
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response(new Uint8Array([37, 80, 68, 70]), { headers: { 'Content-Type': type } }));
    await openFile(address, 'file');
    expect(opened).toEqual([shown]);
  });
});
