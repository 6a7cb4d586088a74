// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { isValidEmail, noValidRecipientsText, parseEmailList, sendConfirmationText } from './emailList';

describe('parseEmailList', () => {
  it.each([
    ['a@x.com, b@y.com', ['a@x.com', 'b@y.com'], []],
    [' a@x.com ,, ', ['a@x.com'], []],
    ['foo, bar@', [], ['foo', 'bar@']],
    ['a@x, @y.com, a b@c.com, ok@c.co.uk', ['ok@c.co.uk'], ['a@x', '@y.com', 'a b@c.com']],
    ['', [], []],
    [null, [], []],
  ])('%j', (text, valid, invalid) => {
    expect(parseEmailList(text)).toEqual({ valid, invalid });
  });

  it.each([
    ['Name@Example.COM', true],
    ['a@@b.com', false],
    ['a@b.', false],
    ['a@.com', false],
  ])('%s valid: %s', (address, valid) => {
    expect(isValidEmail(address)).toBe(valid);
  });
});

describe('texts', () => {
  it.each([
    ['foo, bar@', 'No valid email addresses found. Invalid: foo, bar@'],
    [' , ', 'No email addresses found'],
  ])('refusal for %j', (text, refusal) => {
    expect(noValidRecipientsText(parseEmailList(text))).toBe(refusal);
  });

  it.each([
    ['a@x.com, b@y.com', 'c@z.com', 'Send advance forms to 2 recipient(s)?\n\nCC: 1 recipient(s)'],
    ['a@x.com', '', 'Send advance forms to 1 recipient(s)?'],
    ['a@x.com, nope', 'c@z.com, bad', 'Send advance forms to 1 recipient(s)?\n\nCC: 1 recipient(s)\n\n⚠️ Invalid emails will be skipped:\nTO: nope\nCC: bad'],
    ['a@x.com', 'bad', 'Send advance forms to 1 recipient(s)?\n\n⚠️ Invalid emails will be skipped:\nCC: bad'],
  ])('confirmation for %j cc %j', (to, cc, text) => {
    expect(sendConfirmationText(parseEmailList(to), parseEmailList(cc))).toBe(text);
  });
});
