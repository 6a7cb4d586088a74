import { describe, expect, it, vi } from 'vitest';
import { copyResponseToDaySheet, type CopyAnswer, type CopyCalls } from './copyResponse';

function calls(answers: CopyAnswer[], confirmed = true) {
  const queue = [...answers];
  const made: CopyCalls = {
    invoke: vi.fn(async () => ({ data: queue.shift() ?? null, error: null })),
    confirm: vi.fn(async () => confirmed),
    alert: vi.fn(),
  };
  return made;
}

describe('copyResponseToDaySheet', () => {
  it('confirms a replacement and sends the matched day as the manual day', async () => {
    const made = calls([
      { needs_confirmation: true, existing_values: { soundcheck_time: { current: '16:00', new: '17:00' } }, tourvane_day_id: 'day-1' },
      { success: true, venue_id: 'day-1', updated_fields: 2 },
    ]);
    expect(await copyResponseToDaySheet('resp', made)).toBe('day-1');
    expect(made.invoke).toHaveBeenLastCalledWith({ response_id: 'resp', confirm_overwrite: true, manual_day_id: 'day-1' });
    expect(made.confirm).toHaveBeenCalledWith(expect.objectContaining({
      message: 'The Tourvane day sheet already has values for: soundcheck_time.\n\nOverwrite with the response answers?',
    }));
    expect(made.alert).toHaveBeenCalledWith('✅ Copied to Tourvane day sheet (2 fields updated)');
  });

  it.each([
    ['cancelled', [{ needs_confirmation: true, existing_values: { a: { current: 1, new: 2 } } }], false, null],
    ['several days match', [{ needs_manual_selection: true, available_days: [] }], true,
      'Multiple Tourvane days match this show — open the Conversation panel and use "Copy to Day Sheet" there to pick a specific day.'],
    ['a failure', [{}], true, 'Failed to copy: unknown error'],
  ])('%s', async (_what, answers, confirmed, alert) => {
    const made = calls(answers as CopyAnswer[], confirmed);
    expect(await copyResponseToDaySheet('resp', made)).toBeNull();
    if (alert) expect(made.alert).toHaveBeenCalledWith(alert);
    else expect(made.alert).not.toHaveBeenCalled();
  });
});
