import { afterEach, describe, expect, it, vi } from 'vitest';
import ipcNames from '../../../context/ipc-names.json';
import { navigateToPage } from '../navigation/navigateToPage';
import { startUp } from './startUp';

const never = () => new Promise<void>(() => undefined);

afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[ipcNames.internalsObject];
});

describe('start-up', () => {
  it('starts re-arming the reminders without waiting for it', () => {
    const rearmReminders = vi.fn(never);
    startUp({ router: { navigate: vi.fn() }, rearmReminders });
    expect(rearmReminders).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['rejects', () => Promise.reject(new Error('storage unreadable'))],
    ['throws', () => {
      throw new Error('storage unreadable');
    }],
  ])('carries on when re-arming %s (an unhandled rejection would fail the run)', (_how, rearmReminders) => {
    expect(() => startUp({ router: { navigate: vi.fn() }, rearmReminders: rearmReminders as () => Promise<unknown> })).not.toThrow();
  });

  it('hands the router to page navigation on the desktop', () => {
    (window as unknown as Record<string, unknown>)[ipcNames.internalsObject] = { invoke: async () => null, transformCallback: () => 0, convertFileSrc: (p: string) => p };
    const router = { navigate: vi.fn() };
    startUp({ router, rearmReminders: async () => undefined });
    navigateToPage('Landing');
    expect(router.navigate).toHaveBeenCalledWith('/landing');
  });
});
