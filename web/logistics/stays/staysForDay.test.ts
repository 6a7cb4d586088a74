// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { StayRecord } from '../../store/entityMap';
import { hiddenStaysForDay, staysForDay } from './staysForDay';

function stay(id: string, fields: Partial<StayRecord>): StayRecord {
  return { id, created_at: '', updated_at: '', tour_id: 't1', ...fields } as StayRecord;
}

// Entered on the 10 June day (d10) for the nights of 10, 11 and 12 June.
const covering = stay('s1', { venue_id: 'd10', check_in_date: '2025-06-10', check_out_date: '2025-06-13' });
// Entered on 20 June without dates.
const undated = stay('s2', { venue_id: 'd20' });
// Hidden on 11 June (a blank after the comma), and entered on that day.
const hiddenOwn = stay('s3', { venue_id: 'd11', excluded_dates: '2025-06-10, 2025-06-11' });
const all = [covering, undated, hiddenOwn];

describe('stays of a day', () => {
  it.each([
    ['the check-in night', 'd10', '2025-06-10', [['s1', false]]],
    ['a covered later night', 'd11', '2025-06-11', [['s1', true]]],
    ['the last night', 'd12', '2025-06-12', [['s1', true]]],
    ['the check-out day', 'd13', '2025-06-13', []],
    ['the day it was entered on, without dates', 'd20', '2025-06-20', [['s2', false]]],
    ['a day without a date shows only its own stays', 'd20', null, [['s2', false]]],
    ['a day without a date ignores covering stays', 'd11', '', [['s3', false]]],
  ])('%s', (_name, dayId, date, expected) => {
    expect(staysForDay(all, dayId, date).map((s) => [s.id, s.isInherited])).toEqual(expected);
  });

  it('hides a stay on its excluded dates, also on the day it was entered on', () => {
    expect(staysForDay(all, 'd11', '2025-06-11').map((s) => s.id)).toEqual(['s1']);
    expect(hiddenStaysForDay(all, 'd11', '2025-06-11').map((s) => s.id)).toEqual(['s3']);
  });

  it('lists a covering stay hidden from one night only on that night', () => {
    const hiddenOnce = stay('s4', { venue_id: 'd10', check_in_date: '2025-06-10', check_out_date: '2025-06-13', excluded_dates: '2025-06-11' });
    expect(hiddenStaysForDay([hiddenOnce], 'd11', '2025-06-11').map((s) => s.id)).toEqual(['s4']);
    expect(hiddenStaysForDay([hiddenOnce], 'd12', '2025-06-12')).toEqual([]);
    expect(staysForDay([hiddenOnce], 'd12', '2025-06-12').map((s) => s.id)).toEqual(['s4']);
  });

  it.each([
    ['no check-out', { check_in_date: '2025-06-10' }],
    ['a date that does not exist', { check_in_date: '2025-02-30', check_out_date: '2025-06-13' }],
    ['text that is no date', { check_in_date: 'soon', check_out_date: '2025-06-13' }],
  ])('does not cover nights with %s', (_name, dates) => {
    expect(staysForDay([stay('s5', { venue_id: 'other', ...dates })], 'd11', '2025-06-11')).toEqual([]);
  });
});
