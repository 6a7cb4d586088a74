import { describe, expect, it } from 'vitest';
import { invitationOutcome } from './invitationTexts';

describe('invitationOutcome', () => {
  it.each([
    [
      'a known account, mail queued',
      { knownAccount: true, mailed: true, mailProblem: null },
      'kim@x.test already has an account: they join this artist as editor as soon as they are signed in. An invitation e-mail is on its way.',
    ],
    [
      'a new address, mail queued',
      { knownAccount: false, mailed: true, mailProblem: null },
      'kim@x.test is invited to this artist as editor and stays pending until someone signs up or signs in with that address. An invitation e-mail is on its way.',
    ],
    [
      'a new address, no mail',
      { knownAccount: false, mailed: false, mailProblem: 'mail budget spent' },
      'kim@x.test is invited to this artist as editor and stays pending until someone signs up or signs in with that address. No e-mail was sent (mail budget spent): please let them know yourself.',
    ],
  ])('%s', (_, notice, text) => {
    expect(invitationOutcome('kim@x.test', 'editor', 'this artist', notice)).toBe(text);
  });

  it('says nothing of a mail when nothing is known about one', () => {
    expect(invitationOutcome('a@x.test', 'viewer', 'this artist', null)).toBe('a@x.test is invited to this artist as viewer and stays pending until someone signs up or signs in with that address.');
  });

  it('never speaks of a sent mail when none was queued', () => {
    expect(invitationOutcome('a@x.test', 'viewer', 'this tour', { knownAccount: true, mailed: false, mailProblem: 'x' })).not.toMatch(/on its way|sent to/);
  });
});
