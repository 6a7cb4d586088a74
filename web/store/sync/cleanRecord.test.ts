// @vitest-environment node
// The record a queued write sends: empty text goes as null, except where empty text is a value of its own.
import { describe, expect, it } from 'vitest';
import { recordForServer } from './cleanRecord';

describe('recordForServer', () => {
  it.each([
    ['a scenario\'s cleared notes stay empty text', 'budgets', { id: 's1', notes: '', description: '' }, { id: 's1', notes: '', description: null }],
    ['a tour\'s empty budget notes and date go as null', 'tours', { id: 't1', budget_notes: '', start_date: '' }, { id: 't1', budget_notes: null, start_date: null }],
    ['local bookkeeping is left out', 'budgets', { id: 's1', notes: 'Rider v3', _pendingSync: true }, { id: 's1', notes: 'Rider v3' }],
  ])('%s', (_, table, record, sent) => {
    expect(recordForServer(table, record)).toEqual(sent);
  });
});
