// Upload names and addresses: what storage keeps of a user's file name, and the address written into records.
import { describe, expect, it } from 'vitest';
import { authenticatedObjectUrl, cleanUploadName, uploadPath } from './storageUpload';

describe('upload names', () => {
  it.each([
    ['accents decompose, leftover marks and spaces become "_"', 'Café  Größe ñ.png', 'Cafe__Gro__e_n_.png'],
    ['path and shell-special characters become "-"', 'a/b\\c:d*e?f"g<h>i|j.pdf', 'a-b-c-d-e-f-g-h-i-j.pdf'],
    ['characters outside printable ASCII become "_"', 'plan\u00a0☃.jpg', 'plan__.jpg'],
    ['a missing name is "file"', '', 'file'],
  ])('%s', (_case, name, cleaned) => {
    expect(cleanUploadName(name)).toBe(cleaned);
  });

  it('cuts a long name to 200 characters and puts it under receipts/ with the time and a random part', () => {
    expect(cleanUploadName('x'.repeat(250) + '.png')).toBe('x'.repeat(200));
    expect(uploadPath('Stage plot.png', 1765000000000, 'r4nd0m')).toBe('receipts/1765000000000-r4nd0m-Stage_plot.png');
    const [one, two] = [uploadPath('a.png', 1), uploadPath('a.png', 1)];
    expect(one).toMatch(/^receipts\/1-[0-9a-f]{32}-a\.png$/);
    expect(one).not.toBe(two);
  });

  it('keeps "#" and "%" inside the object name of the stored address', () => {
    expect(authenticatedObjectUrl('uploads', 'receipts/1-a#b%c.png')).toMatch(/\/storage\/v1\/object\/authenticated\/uploads\/receipts\/1-a%23b%25c\.png$/);
  });
});
