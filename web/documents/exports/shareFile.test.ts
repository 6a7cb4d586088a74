// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { shareOrSave, type FileSharer } from './shareFile';

const file = new File(['a,b'], 'Guest_List_T_V.csv', { type: 'text/csv' });
const words = { title: 'Guest List - T - V', text: 'Guest list for T at V' };
const aborted = Object.assign(new Error('dismissed'), { name: 'AbortError' });

describe('sharing a file or saving it', () => {
  it.each<[string, FileSharer | undefined, boolean, string, boolean]>([
    ['a share sheet that takes files', { canShare: () => true, share: async () => undefined }, true, 'shared', false],
    ['a share sheet that takes no files', { canShare: () => false, share: async () => undefined }, true, 'saved', true],
    ['no share sheet (the desktop program)', {}, true, 'saved', true],
    ['no navigator at all', undefined, true, 'saved', true],
    ['a save dialog the user cancels', {}, false, 'not saved', true],
    ['a share the user dismisses', { canShare: () => true, share: async () => Promise.reject(aborted) }, true, 'cancelled', false],
  ])('%s', async (_case, sharer, saves, outcome, saved) => {
    const save = vi.fn(async () => saves);
    expect(await shareOrSave(file, words, save, sharer)).toBe(outcome);
    expect(save).toHaveBeenCalledTimes(saved ? 1 : 0);
  });

  it('hands the sheet the file, its title and its text', async () => {
    const share = vi.fn(async () => undefined);
    await shareOrSave(file, words, async () => true, { canShare: () => true, share });
    expect(share).toHaveBeenCalledWith({ files: [file], title: 'Guest List - T - V', text: 'Guest list for T at V' });
  });

  it('throws any other failure of the share sheet, without saving', async () => {
    const save = vi.fn(async () => true);
    await expect(shareOrSave(file, words, save, { canShare: () => true, share: async () => Promise.reject(new Error('denied')) })).rejects.toThrow('denied');
    expect(save).not.toHaveBeenCalled();
  });
});
