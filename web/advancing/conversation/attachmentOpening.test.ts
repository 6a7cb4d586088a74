import { describe, expect, it, vi } from 'vitest';
import { attachmentAddress, openFailureText } from './attachmentOpening';

vi.mock('../../backend/integrations/services', () => ({ integrationServices: () => ({ backendUrl: () => 'http://127.0.0.1:54321' }) }));

describe('opening a message file', () => {
  const sign = vi.fn(async (reference: string, seconds: number) => reference.replace('/authenticated/', '/sign/') + '?token=t&s=' + seconds);

  it.each([
    ['a stored private file', 'http://127.0.0.1:54321/storage/v1/object/authenticated/uploads/tour-1/advance-mail/x/plan.pdf', 'http://127.0.0.1:54321/storage/v1/object/sign/uploads/tour-1/advance-mail/x/plan.pdf?token=t&s=300'],
    ['a stored public file', 'http://127.0.0.1:54321/storage/v1/object/public/attachments/a.pdf', 'http://127.0.0.1:54321/storage/v1/object/public/attachments/a.pdf?token=t&s=300'],
    ['an outside link', 'https://drive.example/file/1', 'https://drive.example/file/1'],
  ])('%s', async (_, url, opened) => {
    expect(await attachmentAddress(url, sign)).toBe(opened);
  });

  it('names the failure', () => {
    expect(openFailureText(new Error('Storage error: denied'))).toBe('Storage error: denied');
    expect(openFailureText('x')).toBe('Storage error');
  });
});
