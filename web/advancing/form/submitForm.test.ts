// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { submitAdvanceSubmission, type SubmitCalls } from './submitForm';

function calls(overrides: Partial<SubmitCalls> = {}) {
  const order: string[] = [];
  const made: SubmitCalls = {
    submitMessage: vi.fn(async () => void order.push('message')),
    submitAnswers: vi.fn(async () => void order.push('answers')),
    notify: vi.fn(async () => void order.push('notify')),
    ...overrides,
  };
  return { made, order };
}

const file = { url: 'https://x.test/a.pdf', filename: 'a.pdf' };

describe('submitAdvanceSubmission', () => {
  it.each([
    ['neither message nor files', '  ', [], ['answers', 'notify']],
    ['a message', ' Hi ', [], ['message', 'answers', 'notify']],
    ['only a file', '', [file], ['message', 'answers', 'notify']],
  ])('%s', async (_what, message, attachments, expected) => {
    const { made, order } = calls();
    await submitAdvanceSubmission({ token: 't', answers: { 'Venue Contact Email': 'v@x.test' }, message, attachments }, made);
    expect(order).toEqual(expected);
    if (expected.includes('message')) expect(made.submitMessage).toHaveBeenCalledWith('t', message.trim(), 'v@x.test', attachments);
  });

  it.each([
    ['the message fails with files', { submitMessage: async () => Promise.reject(new Error('boom')) }, [file], 'Failed to save attachments: boom'],
    ['the message fails', { submitMessage: async () => Promise.reject(new Error('')) }, [], 'Failed to save message: unknown error'],
    ['the response fails', { submitAnswers: async () => Promise.reject(new Error('x')) }, [], 'Failed to save response'],
  ])('%s', async (_what, overrides, attachments, text) => {
    const { made } = calls(overrides);
    await expect(submitAdvanceSubmission({ token: 't', answers: {}, message: 'm', attachments }, made)).rejects.toThrow(text);
  });

  it('a failed notice still submits', async () => {
    const { made } = calls({ notify: async () => Promise.reject(new Error('down')) });
    await expect(submitAdvanceSubmission({ token: 't', answers: {}, message: '', attachments: [] }, made)).resolves.toBeUndefined();
  });
});
