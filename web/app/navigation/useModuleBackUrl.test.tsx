import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const me = vi.fn();
const batch = vi.fn();
vi.mock('../wiring/auth', () => ({ auth: { me: () => me() } }));
vi.mock('../wiring/permissions', () => ({ resolveModuleAccessBatch: (...args: unknown[]) => batch(...args) }));

const { useModuleBackUrl } = await import('./useModuleBackUrl');

function wrapper({ children }: { children: ReactNode }) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

const tour = { id: 't1', artist_name: 'Nova' };

describe('useModuleBackUrl', () => {
  beforeEach(() => {
    me.mockReset();
    batch.mockReset();
  });

  it('with exactly one module allowed leads to the artist tour list', async () => {
    me.mockResolvedValue({ id: 'u1' });
    batch.mockResolvedValue({ budgeting: { allowed: true }, merch: { allowed: false } });
    const { result } = renderHook(() => useModuleBackUrl({ tour }), { wrapper });
    expect(result.current).toBe('/tour-dashboard?id=t1&stay=true');
    await waitFor(() => expect(result.current).toBe('/artist-tours?artist=Nova'));
    expect(batch).toHaveBeenCalledWith('u1', 'Nova', 't1', ['budgeting', 'on_the_road', 'tourvane', 'riders', 'advance', 'merch']);
  });

  it.each([
    ['two modules allowed', async () => ({ budgeting: { allowed: true }, riders: { allowed: true } })],
    ['the access check failing', async () => Promise.reject(new Error('offline'))],
  ])('with %s stays on the tour dashboard', async (_, answer) => {
    me.mockResolvedValue({ id: 'u1' });
    batch.mockImplementation(answer);
    const { result } = renderHook(() => useModuleBackUrl({ tour }), { wrapper });
    await waitFor(() => expect(batch).toHaveBeenCalled());
    await new Promise((done) => setTimeout(done, 20));
    expect(result.current).toBe('/tour-dashboard?id=t1&stay=true');
  });

  it('without a signed-in user never asks for module access', async () => {
    me.mockRejectedValue(new Error('Not authenticated'));
    const { result } = renderHook(() => useModuleBackUrl({ tour }), { wrapper });
    await waitFor(() => expect(me).toHaveBeenCalled());
    await new Promise((done) => setTimeout(done, 20));
    expect(batch).not.toHaveBeenCalled();
    expect(result.current).toBe('/tour-dashboard?id=t1&stay=true');
  });
});
