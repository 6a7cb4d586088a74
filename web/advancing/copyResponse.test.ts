// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { copiedText, copyResponseFromPanel, copyResponseToDaySheet, type CopyAnswer, type CopyCalls, type SchedulePicks } from './copyResponse';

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

  it('names the schedule item each replaced time changes', async () => {
    const made = calls([
      { needs_confirmation: true, existing_values: { load_in_time: { current: '14:00', new: '13:00', item: 'Get-in / Load-in' }, venue_contact_name: { current: 'Sam', new: 'Ola' } } },
      { success: true, venue_id: 'day-1', updated_fields: 2 },
    ]);
    await copyResponseToDaySheet('resp', made);
    expect(made.confirm).toHaveBeenCalledWith(expect.objectContaining({
      message: 'The Tourvane day sheet already has values for: load_in_time ("Get-in / Load-in"), venue_contact_name.\n\nOverwrite with the response answers?',
    }));
  });

  // A time whose item was found by its title alone: after "Overwrite" the card asks whether it goes to a new item.
  it.each([
    ['added as a new item', [true, true], { schedule_items: { stage_time: 'new' } }],
    ['replaced', [true, false], {}],
  ])('a guessed item is %s', async (_what, answers, sent) => {
    const made = calls([
      { needs_confirmation: true, existing_values: { stage_time: { current: '20:45', new: '21:00', item: 'Stage', guess: true } }, tourvane_day_id: 'day-1' },
      { success: true, venue_id: 'day-1', updated_fields: 1 },
    ]);
    made.confirm = vi.fn().mockResolvedValueOnce(answers[0]).mockResolvedValueOnce(answers[1]);
    expect(await copyResponseToDaySheet('resp', made)).toBe('day-1');
    expect(made.confirm).toHaveBeenLastCalledWith({
      title: 'Add as a new item?',
      message: '"Stage" was matched by its title only. Add 21:00 as a new schedule item instead of changing it?',
      confirmText: 'Add as a new item',
      cancelText: 'Replace',
    });
    expect(made.invoke).toHaveBeenLastCalledWith({ response_id: 'resp', confirm_overwrite: true, manual_day_id: 'day-1', ...sent });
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

  it('says so when a copy writes nothing, never "✅"', async () => {
    const made = calls([{ success: true, venue_id: 'day-1', updated_fields: 0, unchanged_fields: 0 }]);
    expect(await copyResponseToDaySheet('resp', made)).toBeNull();
    expect(made.alert).toHaveBeenCalledWith('⚠️ Nothing was copied to the Tourvane day sheet: the response has no answers the day sheet can hold.');
  });

  it('reports a thrown call as a failure', async () => {
    const made = calls([]);
    made.invoke = vi.fn(async () => Promise.reject(new Error('You are offline')));
    expect(await copyResponseToDaySheet('resp', made)).toBeNull();
    expect(made.alert).toHaveBeenCalledWith('Failed to copy: You are offline');
  });
});

describe('copiedText', () => {
  it.each([
    [{ updated_fields: 3 }, true, '✅ Copied to Tourvane day sheet (3 fields updated)'],
    [{ updated_fields: 0, unchanged_fields: 2 }, true, 'ℹ️ Nothing new to copy: the Tourvane day sheet already holds these answers (2 unchanged).'],
    [{ updated_fields: 0, debug: { form_fields_found: [] } }, true,
      '⚠️ Nothing was copied to the Tourvane day sheet: the response has no answers the day sheet can hold.\n\n⚠️ Debug Info:\nForm fields found: 0\n\nField names:\n\n\n❌ The form response is empty!'],
    [{ updated_fields: 0, debug: { form_fields_found: ['Stage Plot'] } }, true,
      '⚠️ Nothing was copied to the Tourvane day sheet: the response has no answers the day sheet can hold.\n\n⚠️ Debug Info:\nForm fields found: 1\n\nField names:\n  • Stage Plot\n\n💡 These field names need to be mapped in the copy function.'],
  ] as [CopyAnswer, boolean, string][])('%j', (answer, debug, text) => {
    expect(copiedText({ success: true, ...answer }, debug)).toBe(text);
  });
});

describe('copyResponseFromPanel', () => {
  it('asks for the day, then for the replacement, and passes each answer on', async () => {
    const made = calls([
      { needs_manual_selection: true, available_days: [{ id: 'day-2', venue_name: 'Apollo' }] },
      { needs_confirmation: true, existing_values: { stage_time: { current: '21:00', new: '21:30' } }, tourvane_day_id: 'day-2' },
      { success: true, venue_id: 'day-2', updated_fields: 4 },
    ]);
    const chooseDay = vi.fn(async () => 'day-2');
    const confirmReplace = vi.fn(async () => true);
    expect(await copyResponseFromPanel('resp', made.invoke, { chooseDay, confirmReplace }, made.alert)).toBe('day-2');
    expect((made.invoke as ReturnType<typeof vi.fn>).mock.calls.map(([body]) => [body.confirm_overwrite, body.manual_day_id])).toEqual([
      [false, null],
      [false, 'day-2'],
      [true, 'day-2'],
    ]);
    expect(made.alert).toHaveBeenCalledWith('✅ Copied to Tourvane day sheet (4 fields updated)');
  });

  it('sends the schedule items picked where several match, and none when the dialog picked none', async () => {
    const doors = [{ id: 'early', title: 'Doors – VIP', start_time: '18:30', end_time: null }, { id: 'main', title: 'Doors', start_time: '19:00', end_time: null }];
    const cases: [boolean | SchedulePicks, SchedulePicks | undefined][] = [[{ doors_time: 'main' }, { doors_time: 'main' }], [true, undefined], [{}, undefined]];
    for (const [picked, sent] of cases) {
      const made = calls([
        { needs_confirmation: true, existing_values: { doors_time: { current: '18:30', new: '19:30', item: 'Doors – VIP', choices: doors } }, tourvane_day_id: 'day-3' },
        { success: true, venue_id: 'day-3', updated_fields: 1 },
      ]);
      const confirmReplace = vi.fn(async () => picked);
      expect(await copyResponseFromPanel('resp', made.invoke, { chooseDay: async () => null, confirmReplace }, made.alert)).toBe('day-3');
      expect(made.invoke).toHaveBeenLastCalledWith({ response_id: 'resp', confirm_overwrite: true, manual_day_id: 'day-3', ...(sent ? { schedule_items: sent } : {}) });
    }
  });

  it('stops silently when no day is chosen, and reads "❌ " + the message on an error', async () => {
    const stopped = calls([{ needs_manual_selection: true, available_days: [] }]);
    expect(await copyResponseFromPanel('resp', stopped.invoke, { chooseDay: async () => null, confirmReplace: async () => true }, stopped.alert)).toBeNull();
    expect(stopped.alert).not.toHaveBeenCalled();
    const failed = calls([]);
    failed.invoke = vi.fn(async () => ({ data: null, error: { message: 'Only the tour\'s editors can copy its responses' } }));
    expect(await copyResponseFromPanel('resp', failed.invoke, { chooseDay: async () => null, confirmReplace: async () => true }, failed.alert)).toBeNull();
    expect(failed.alert).toHaveBeenCalledWith("❌ Only the tour's editors can copy its responses");
  });
});
