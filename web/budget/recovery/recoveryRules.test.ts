// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { backupFileName, backupFileText, mayUseRecovery } from './recoveryRules';

describe('recovery rules', () => {
  it.each([
    [{ role: 'admin' }, true],
    [{ role: 'user' }, false],
    [{ role: 'developer' }, false],
    [{}, false],
    [null, false],
  ])('%o may use the page: %s', (user, allowed) => {
    expect(mayUseRecovery(user)).toBe(allowed);
  });

  it('names two backups a second apart differently', () => {
    const first = backupFileName('tour-1', new Date('2026-03-01T10:00:00.000Z'));
    expect(first).toBe('budget-backup-tour-1-2026-03-01T10-00-00.000Z.json');
    expect(backupFileName('tour-1', new Date('2026-03-01T10:00:01.000Z'))).not.toBe(first);
  });

  it('indents the file by two spaces', () => {
    expect(backupFileText({ counts: { salaries: 2 } })).toBe('{\n  "counts": {\n    "salaries": 2\n  }\n}');
  });
});
