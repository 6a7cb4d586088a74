// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { settings } from './settings';

describe('deployment settings', () => {
  it('normalises addresses and lists', () => {
    expect(settings.backendUrl.endsWith('/')).toBe(false);
    expect(settings.superAdminEmails.every((email) => email === email.toLowerCase())).toBe(true);
  });
});
