import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const access = vi.fn<(userId: string, tourId: string, moduleKey: string) => Promise<boolean>>();
const reachable = vi.fn(() => true);
const navigate = vi.fn();
vi.mock('../wiring/auth', () => ({ auth: { me: async () => ({ id: 'u1' }) } }));
vi.mock('../wiring/permissions', () => ({
  canAccessModule: (userId: string, tourId: string, moduleKey: string) => access(userId, tourId, moduleKey),
  canReachNetwork: () => reachable(),
}));
vi.mock('../navigation/navigateToPage', () => ({ navigateToPage: (name: string) => navigate(name) }));

const { useModuleGate } = await import('./useModuleGate');

describe('useModuleGate', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    access.mockReset();
    navigate.mockReset();
    reachable.mockReturnValue(true);
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('is undecided, then allowed', async () => {
    access.mockResolvedValue(true);
    const { result } = renderHook(() => useModuleGate('budgeting', 't1'));
    expect(result.current).toEqual({ allowed: null, loading: true });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current).toEqual({ allowed: true, loading: false });
  });

  it('refused: leaves for the home page', async () => {
    access.mockResolvedValue(false);
    const { result } = renderHook(() => useModuleGate('merch', 't1'));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.allowed).toBe(false);
    expect(navigate).toHaveBeenCalledWith('Index');
  });

  it('shows the page after 3 s when the check hangs', async () => {
    access.mockReturnValue(new Promise(() => undefined));
    const { result } = renderHook(() => useModuleGate('riders', 't1'));
    await act(() => vi.advanceTimersByTimeAsync(2999));
    expect(result.current.loading).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(result.current).toEqual({ allowed: true, loading: false });
  });

  it('checks again for new arguments and ignores the old answer', async () => {
    let answerFirst: (allowed: boolean) => void = () => undefined;
    access.mockImplementationOnce(() => new Promise((resolve) => (answerFirst = resolve))).mockResolvedValueOnce(true);
    const { result, rerender } = renderHook(({ tourId }) => useModuleGate('budgeting', tourId), { initialProps: { tourId: 't1' } });
    await act(() => vi.advanceTimersByTimeAsync(0));
    rerender({ tourId: 't2' });
    expect(result.current.allowed).toBe(null);
    await act(async () => {
      answerFirst(false);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(result.current.allowed).toBe(true);
    expect(navigate).not.toHaveBeenCalled();
    expect(access.mock.calls.map((call) => call[1])).toEqual(['t1', 't2']);
  });

  it('without a tour stays undecided', async () => {
    const { result } = renderHook(() => useModuleGate('budgeting', null));
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(result.current).toEqual({ allowed: null, loading: true });
    expect(access).not.toHaveBeenCalled();
  });
});
