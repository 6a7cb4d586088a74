import { describe, expect, it } from 'vitest';
import { asProposal, filesSummary, proposeFromFiles, tooManyFilesMessage, type InvokeModel } from './requestProposal';

const file = (name: string) => new File(['x'], name, { type: 'application/pdf' });
const encode = async () => ({ base64: 'eA==', media_type: 'application/pdf' });

describe('proposeFromFiles', () => {
  it('refuses four files without asking the model', async () => {
    const asked: unknown[] = [];
    const invoke: InvokeModel = async (args) => asked.push(args);
    await expect(proposeFromFiles(invoke, ['a', 'b', 'c', 'd'].map(file), 2026, () => {}, encode)).rejects.toThrow(tooManyFilesMessage());
    expect(tooManyFilesMessage()).toBe('Please drop 3 files or fewer at once.');
    expect(asked).toEqual([]);
  });

  it('asks once per file with progress and joins the actions', async () => {
    const progress: string[] = [];
    const invoke: InvokeModel = async ({ prompt, inline_image }) => {
      expect(inline_image).toEqual({ base64: 'eA==', media_type: 'application/pdf' });
      return { actions: [{ type: 'create', entity: prompt.includes('hotel.pdf') ? 'Hotel' : 'Income', data: {} }, 'junk'], summary: '' };
    };
    const proposal = await proposeFromFiles(invoke, [file('hotel.pdf'), file('offer.pdf')], 2026, (t) => progress.push(t), encode);
    expect(progress).toEqual(['Analysing file 1 of 2...', 'Analysing file 2 of 2...']);
    expect(proposal.actions.map((a) => a.entity)).toEqual(['Hotel', 'Income']);
    expect(proposal.summary).toBe('Found 2 items across 2 files.');
  });
});

describe('filesSummary', () => {
  it.each([
    [[{ name: 'a.pdf', summary: 'Two flights' }, { name: 'b.png', summary: ' ' }], 2, 'a.pdf: Two flights'],
    [[{ name: 'a.pdf', summary: 'One hotel' }, { name: 'b.png', summary: 'One bus' }], 2, 'a.pdf: One hotel • b.png: One bus'],
    [[{ name: 'a.pdf' }], 1, 'Found 1 item across 1 file.'],
    [[{ name: 'cat.jpg', summary: 'A cat' }], 0, 'No budget items extracted. AI said: "A cat". Try a clearer image, or rephrase as a text instruction.'],
    [[{ name: 'cat.jpg' }], 0, 'No budget items found. Try a clearer image, or rephrase as a text instruction.'],
  ])('%o with %s actions', (perFile, count, text) => {
    expect(filesSummary(perFile, count)).toBe(text);
  });
});

it.each([[null], ['text'], [{ actions: 'x' }]])('an answer %o is an empty proposal', (answer) => {
  expect(asProposal(answer).actions).toEqual([]);
});
