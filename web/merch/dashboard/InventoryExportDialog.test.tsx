import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { currentToasts, dismiss } from '../../app/toast/toastStore';
import { InventoryExportDialog } from './InventoryExportDialog';

const items = [{ id: 'tee', tour_id: 't', name: 'Tee', variants: ['S', 'M'] }];

afterEach(() => {
  act(() => dismiss());
  cleanup();
});

describe('the inventory export', () => {
  it('reads prices and stock itself and exports nothing while they load', async () => {
    let answer: (value: { prices: never[]; stock: never[] }) => void = () => undefined;
    const load = vi.fn(() => new Promise<{ prices: never[]; stock: never[] }>((resolve) => (answer = resolve)));
    render(<InventoryExportDialog tourName="Spring" items={items} load={load} onClose={() => undefined} />);
    expect(load).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Loading prices & stock…')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'CSV' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'PDF' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => answer({ prices: [], stock: [] }));
    expect(screen.queryByText('Loading prices & stock…')).toBeNull();
    expect((screen.getByRole('button', { name: 'CSV' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('says so when they cannot be read, and still exports nothing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(<InventoryExportDialog tourName="Spring" items={items} load={() => Promise.reject(new Error('offline'))} onClose={() => undefined} />);
    await screen.findByRole('button', { name: 'CSV' });
    await act(async () => undefined);
    expect(currentToasts().map((t) => t.title)).toContain('Could not load inventory data');
    expect((screen.getByRole('button', { name: 'CSV' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
