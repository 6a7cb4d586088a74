import { describe, expect, it } from 'vitest';
import { canSubmit } from './PublicVenueSubmit';
import { verifyFailureText } from './PublicVenueVerify';

describe('the public submission pages', () => {
  it.each<[string, 'new' | 'edit', Record<string, string>, boolean, boolean]>([
    ['a new venue with e-mail, name and city', 'new', { __submitter_email: 'a@b.co', name: 'Test Hall', city: 'Leeds' }, false, true],
    ['a new venue without a city', 'new', { __submitter_email: 'a@b.co', name: 'Test Hall', city: '  ' }, false, false],
    ['an e-mail without "@"', 'new', { __submitter_email: 'ab.co', name: 'Test Hall', city: 'Leeds' }, false, false],
    ['an edit with only an e-mail', 'edit', { __submitter_email: 'a@b.co' }, false, true],
    ['a submission already under way', 'edit', { __submitter_email: 'a@b.co' }, true, false],
  ])('%s: submit enabled %s', (_, mode, values, busy, expected) => {
    expect(canSubmit(mode, values, busy)).toBe(expected);
  });

  it.each<[string | null, string]>([
    ['submission_not_found', 'This link is invalid or expired. If you already confirmed, you can ignore this.'],
    ['Failed to fetch', 'Failed to fetch'],
    [null, 'Verification failed.'],
  ])('confirmation failure %j reads %j', (message, expected) => expect(verifyFailureText(message)).toBe(expected));
});
