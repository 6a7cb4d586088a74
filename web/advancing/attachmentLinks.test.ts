// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { attachmentList, linkAttachment, notKeptFiles, safeLink, sizeLabel } from './attachmentLinks';

describe('linkAttachment', () => {
  it.each([
    ['drive.google.com/file/d/abc', 'https://drive.google.com/file/d/abc', 'drive.google.com/file/d/abc'],
    ['HTTP://dropbox.com/', 'HTTP://dropbox.com/', 'dropbox.com'],
    ['https://example.com/' + 'a'.repeat(80), 'https://example.com/' + 'a'.repeat(80), ('example.com/' + 'a'.repeat(80)).slice(0, 57) + '…'],
  ])('%s', (text, url, filename) => {
    expect(linkAttachment(text)).toEqual({ url, filename, source: 'link' });
  });

  it.each(['', '   ', 'not an address', 'http://'])('refuses %j', (text) => {
    expect(linkAttachment(text)).toBeNull();
  });
});

describe('safeLink', () => {
  it.each([
    ['https://x.test/a.pdf', 'https://x.test/a.pdf'],
    ['http://x.test/', 'http://x.test/'],
    ['javascript:alert(1)', null],
    ['data:text/html,hi', null],
    [42, null],
  ])('%j → %j', (url, link) => {
    expect(safeLink(url)).toBe(link);
  });
});

describe('sizeLabel and attachmentList', () => {
  it.each([
    [0, '1 KB'],
    [1536, '2 KB'],
    [1024 * 1024, '1.0 MB'],
    [2.5 * 1024 * 1024, '2.5 MB'],
  ])('%d bytes → %s', (bytes, label) => {
    expect(sizeLabel(bytes)).toBe(label);
  });

  it.each([
    [[{ url: 'u', filename: 'f' }], 1],
    ['[{"url":"u","filename":"f"},{"nope":1}]', 1],
    ['not json', 0],
    [null, 0],
  ])('%j has %d attachments', (value, count) => {
    expect(attachmentList(value)).toHaveLength(count);
  });
});

describe('notKeptFiles', () => {
  it.each([
    ['a file too large, among kept ones', [{ url: 'https://x.test/a.pdf', filename: 'a.pdf' }, { filename: 'Scan.zip', size: 62914560, not_kept: 'larger than 50 MB' }],
      [{ filename: 'Scan.zip', size: 62914560, reason: 'larger than 50 MB' }]],
    ['JSON text, without a name or size', JSON.stringify([{ not_kept: 'not handed over by the mail provider' }]),
      [{ filename: 'Attachment', reason: 'not handed over by the mail provider' }]],
    ['nothing not kept', [{ url: 'https://x.test/a.pdf', filename: 'a.pdf' }], []],
    ['not a list', 'not json', []],
  ])('%s', (_what, value, files) => {
    expect(notKeptFiles(value)).toEqual(files);
  });
});
