// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MODULE_GATE_FAILSAFE_MS, startModuleGate, type ModuleGateServices } from './moduleGate';

function services(overrides: Partial<Omit<ModuleGateServices, 'navigateToPage'>> = {}) {
  return {
    canReachNetwork: vi.fn(() => true),
    me: vi.fn(async () => ({ id: 'u1' })),
    canAccessModule: vi.fn(async () => true),
    ...overrides,
    navigateToPage: vi.fn<(pageName: string) => void>(),
  };
}

const never = () => new Promise<never>(() => undefined);

describe('module gate', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each<[string, Partial<Omit<ModuleGateServices, 'navigateToPage'>>, boolean, boolean]>([
    ['allowed access shows the page', {}, true, false],
    ['refused access leaves for the home page', { canAccessModule: async () => false }, false, true],
    ['offline shows the page without asking', { canReachNetwork: () => false, canAccessModule: never }, true, false],
    ['a failed check online refuses', { canAccessModule: async () => Promise.reject(new Error('boom')) }, false, false],
    ['no signed-in user online refuses', { me: async () => Promise.reject(new Error('Not authenticated')) }, false, false],
  ])('%s', async (_, overrides, allowed, navigated) => {
    const gate = services(overrides);
    const decide = vi.fn();
    startModuleGate('budgeting', 't1', gate, decide);
    await vi.advanceTimersByTimeAsync(0);
    expect(decide.mock.calls).toEqual([[allowed]]);
    expect(gate.navigateToPage.mock.calls).toEqual(navigated ? [['Index']] : []);
    await vi.advanceTimersByTimeAsync(MODULE_GATE_FAILSAFE_MS);
    expect(decide).toHaveBeenCalledTimes(1);
  });

  it('asks for the current user, the tour and the module', async () => {
    const gate = services();
    startModuleGate('merch', 't9', gate, vi.fn());
    await vi.advanceTimersByTimeAsync(0);
    expect(gate.canAccessModule).toHaveBeenCalledWith('u1', 't9', 'merch');
    expect(console.info).toHaveBeenCalledWith('[ModuleGate] Checking access to merch for tour t9');
    expect(console.info).toHaveBeenCalledWith('[ModuleGate] Access granted to merch');
  });

  it('allows a failed check when the network went away meanwhile', async () => {
    let reachable = true;
    const gate = services({
      canReachNetwork: () => reachable,
      canAccessModule: async () => {
        reachable = false;
        throw new Error('Failed to fetch');
      },
    });
    const decide = vi.fn();
    startModuleGate('riders', 't1', gate, decide);
    await vi.advanceTimersByTimeAsync(0);
    expect(decide.mock.calls).toEqual([[true]]);
    expect(console.info).toHaveBeenCalledWith('[ModuleGate] Offline after error — allowing');
  });

  it('force-allows after 3 s when the check hangs', async () => {
    const decide = vi.fn();
    startModuleGate('advance', 't1', services({ canAccessModule: never }), decide);
    await vi.advanceTimersByTimeAsync(MODULE_GATE_FAILSAFE_MS - 1);
    expect(decide).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(decide.mock.calls).toEqual([[true]]);
    expect(console.warn).toHaveBeenCalledWith('[ModuleGate] Failsafe: force-allowing advance after 3s spinner');
  });

  it('without a tour id does nothing', async () => {
    const gate = services();
    const decide = vi.fn();
    startModuleGate('budgeting', undefined, gate, decide);
    await vi.advanceTimersByTimeAsync(MODULE_GATE_FAILSAFE_MS * 2);
    expect(decide).not.toHaveBeenCalled();
    expect(gate.me).not.toHaveBeenCalled();
  });

  it('after cancelling delivers nothing and the fail-safe is off', async () => {
    let answer: (allowed: boolean) => void = () => undefined;
    const gate = services({ canAccessModule: () => new Promise<boolean>((resolve) => (answer = resolve)) });
    const decide = vi.fn();
    const cancel = startModuleGate('budgeting', 't1', gate, decide);
    await vi.advanceTimersByTimeAsync(0);
    cancel();
    answer(false);
    await vi.advanceTimersByTimeAsync(MODULE_GATE_FAILSAFE_MS * 2);
    expect(decide).not.toHaveBeenCalled();
    expect(gate.navigateToPage).not.toHaveBeenCalled();
  });
});
