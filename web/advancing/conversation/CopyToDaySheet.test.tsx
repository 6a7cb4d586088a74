// The conversation panel's replace dialog over a fake copy function: each field as the dialog words it ("Current: "
// → "New: "), the schedule item's name only where an existing item changes, and a guessed item's time that may go
// to a new item instead.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, expect, it, vi } from 'vitest';
import type { CopyAnswer, CopyBody } from '../copyResponse';
import { CopyToDaySheet } from './CopyToDaySheet';

afterEach(cleanup);

it('lists each field with the item it changes, and sends a guessed time to a new item when asked', async () => {
  const answers: CopyAnswer[] = [
    {
      needs_confirmation: true,
      tourvane_day_id: 'day-1',
      existing_values: {
        load_in_time: { current: '14:00', new: '13:00', item: 'Get-in / Load-in' },
        stage_time: { current: '20:45', new: '21:00', item: 'Stage', guess: true },
        venue_contact_name: { current: 'Sam', new: 'Ola' },
      },
    },
    { success: true, venue_id: 'day-1', updated_fields: 3 },
  ];
  const invoke = vi.fn(async (_body: CopyBody) => ({ data: answers.shift() ?? null, error: null }));
  render(
    <MemoryRouter>
      <CopyToDaySheet responseId="resp" invoke={invoke} onCopied={async () => undefined} dayLink={(id) => '/day?id=' + id} />
    </MemoryRouter>,
  );
  fireEvent.click(screen.getByRole('button', { name: 'Copy to Day Sheet' }));
  const dialog = await screen.findByRole('dialog', { name: 'Replace Existing Values?' });
  expect(within(dialog).getByText('The following fields already have values in the Tourvane day sheet:')).toBeTruthy();
  const fields = within(dialog).getAllByRole('listitem').map((item) => item.textContent);
  expect(fields).toEqual([
    'LOAD IN TIME ("Get-in / Load-in")Current: 14:00 → New: 13:00',
    'STAGE TIME ("Stage")Current: 20:45 → New: 21:00ReplaceAdd as a new item',
    'VENUE CONTACT NAMECurrent: Sam → New: Ola',
  ]);

  fireEvent.click(within(dialog).getByRole('radio', { name: 'Add as a new item' }));
  expect(within(dialog).getAllByRole('listitem')[1].textContent).toBe('STAGE TIMECurrent:  → New: 21:00ReplaceAdd as a new item');
  fireEvent.click(within(dialog).getByRole('button', { name: 'Replace Values' }));
  await screen.findByRole('link', { name: 'View Updated Day' });
  expect(invoke).toHaveBeenLastCalledWith({ response_id: 'resp', confirm_overwrite: true, manual_day_id: 'day-1', schedule_items: { stage_time: 'new' } });
});
