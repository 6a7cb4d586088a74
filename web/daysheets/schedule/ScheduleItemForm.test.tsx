import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ScheduleItemForm } from './ScheduleItemForm';
import { emptyScheduleForm } from './scheduleForm';

afterEach(cleanup);

function show(title: string, start: string) {
  const onSave = vi.fn();
  render(<ScheduleItemForm form={{ ...emptyScheduleForm(), title, start_time: start }} onChange={() => undefined} editing={false} narrow={false} allUsers={[]} onCancel={() => undefined} onSave={onSave} />);
  return onSave;
}

describe('the schedule form', () => {
  it('Enter in a field adds the item', () => {
    const onSave = show('Load In', '13:00');
    fireEvent.submit(screen.getByLabelText('Title').closest('form') as HTMLFormElement);
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'Add Item' }).getAttribute('type')).toBe('submit');
  });

  it('Enter adds nothing while the title or the start is missing', () => {
    const onSave = show('', '13:00');
    fireEvent.submit(screen.getByLabelText('Title').closest('form') as HTMLFormElement);
    expect(onSave).not.toHaveBeenCalled();
  });
});
