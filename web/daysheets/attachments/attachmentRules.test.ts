// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { admitsEmail } from '../visibility/dayRecordVisibility';
import { emailsOf, failureAlert, fileKind, isPendingAttachment } from './attachmentRules';

describe('attachments', () => {
  it.each([
    ['an empty list', [], 'v@example.test', true],
    ['no list', null, 'v@example.test', true],
    ['a list naming the user in another case', ['V@Example.test '], 'v@example.test', true],
    ['a list naming someone else, seen by an admin', ['o@example.test'], 'admin@example.test', false],
    ['a list and no address', ['o@example.test'], null, false],
  ])('%s admits: %s', (_what, list, email, expected) => {
    expect(admitsEmail(list, email)).toBe(expected);
  });

  it.each([
    ['waiting offline with a local address', { id: '1', _pendingUpload: true, file_url: 'blob:http://app/1' }, true],
    ['waiting for its record to sync', { id: '1', _pendingSync: true, file_url: 'uploads/a.pdf' }, true],
    ['uploaded by the queue since', { id: '1', _pendingUpload: true, file_url: 'receipts/1-a.pdf' }, false],
    ['stored', { id: '1', file_url: 'receipts/1-a.pdf' }, false],
  ])('a file %s is pending: %s', (_what, file, expected) => {
    expect(isPendingAttachment(file)).toBe(expected);
  });

  it.each([
    [{ id: '1', file_type: 'image/png' }, 'image'],
    [{ id: '1', file_type: 'application/pdf' }, 'pdf'],
    [{ id: '1', file_name: 'RIDER.PDF' }, 'pdf'],
    [{ id: '1', file_name: 'notes.txt', file_type: 'text/plain' }, 'other'],
  ])('%j is shown as %s', (file, kind) => {
    expect(fileKind(file)).toBe(kind);
  });

  it.each([
    [1, 1, false, '1 of 1 file failed to upload. Check the console.'],
    [2, 3, false, '2 of 3 files failed to upload. Check the console.'],
    [1, 2, true, '1 of 2 files failed to queue. Check the console.'],
  ])('%i of %i failed (offline %s)', (failed, total, offline, text) => {
    expect(failureAlert(failed, total, offline)).toBe(text);
  });

  it('stores the chosen users by their e-mail addresses', () => {
    const users = [{ id: 'a', email: 'a@example.test' }, { id: 'b', email: null }, { id: 'c', email: 'c@example.test' }];
    expect(emailsOf(['c', 'b', 'x'], users)).toEqual(['c@example.test']);
  });
});
