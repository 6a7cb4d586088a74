// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { reportConfirmed, type Verdict } from './confirmedOutcome';

type Judge = (value: unknown) => Verdict;
const sentCount: Judge = (value) => {
  const { sent, failed } = value as { sent: number; failed: number };
  if (failed === 0) return { kind: 'success' };
  return sent > 0 ? { kind: 'partial', message: 'sent ' + sent + ', failed ' + failed } : { kind: 'failure', message: 'nothing sent' };
};

describe('reportConfirmed', () => {
  const cases: { name: string; action: () => Promise<unknown>; judge?: Judge; withPartial?: boolean; report: string; message?: string }[] = [
    { name: 'resolved', action: async () => ({ data: { success: true }, error: null }), report: 'success' },
    { name: 'resolved with no value', action: async () => undefined, report: 'success' },
    { name: 'rejected with an Error', action: async () => Promise.reject(new Error('offline')), report: 'failure', message: 'offline' },
    { name: 'rejected with a plain value', action: async () => Promise.reject('timed out'), report: 'failure', message: 'timed out' },
    { name: 'rejected with nothing to say', action: async () => Promise.reject(null), report: 'failure', message: 'Unknown error' },
    { name: 'resolved with an error object', action: async () => ({ data: null, error: { message: 'permission denied' } }), report: 'failure', message: 'permission denied' },
    { name: 'resolved with an error inside data', action: async () => ({ data: { error: 'The product site is not configured' }, error: null }), report: 'failure', message: 'The product site is not configured' },
    { name: 'resolved with a bare error flag', action: async () => ({ error: true }), report: 'failure', message: 'Unknown error' },
    { name: 'partial, reported as partial', action: async () => ({ sent: 1, failed: 2 }), judge: sentCount, withPartial: true, report: 'partial', message: 'sent 1, failed 2' },
    { name: 'partial without a partial report', action: async () => ({ sent: 1, failed: 2 }), judge: sentCount, report: 'failure', message: 'sent 1, failed 2' },
    { name: 'judged a failure', action: async () => ({ sent: 0, failed: 2 }), judge: sentCount, withPartial: true, report: 'failure', message: 'nothing sent' },
    { name: 'judged a success', action: async () => ({ sent: 2, failed: 0 }), judge: sentCount, withPartial: true, report: 'success' },
  ];
  it.each(cases)('$name: reports $report once', async ({ action, judge, withPartial, report, message }) => {
    const success = vi.fn();
    const failure = vi.fn();
    const partial = vi.fn();
    const ok = await reportConfirmed(action, { success, failure, judge, ...(withPartial ? { partial } : {}) });
    const calls = { success: success.mock.calls, failure: failure.mock.calls, partial: partial.mock.calls };
    expect(Object.entries(calls).filter(([, c]) => c.length > 0).map(([k, c]) => [k, c.length])).toEqual([[report, 1]]);
    expect(ok).toBe(report === 'success');
    if (message !== undefined) expect(calls[report as 'failure' | 'partial'][0][0]).toBe(message);
  });
});
