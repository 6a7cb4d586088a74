import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ToastViewport } from './ToastViewport';
import { dismiss, toast } from './toastStore';

describe('ToastViewport', () => {
  afterEach(() => {
    act(() => dismiss());
    vi.runAllTimers();
    vi.useRealTimers();
    cleanup();
  });

  it('draws open toasts and closes one by its close button', () => {
    vi.useFakeTimers();
    render(<ToastViewport />);
    act(() => {
      toast({ title: 'Saved', description: 'Day sheet updated' });
      toast({ title: 'Upload failed', variant: 'destructive', action: <button>Retry</button> });
    });
    expect(screen.getByText('Day sheet updated')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Retry' })).toBeTruthy();
    const failed = screen.getByText('Upload failed').closest('li')!;
    expect(failed.className).toContain('bg-destructive');
    act(() => fireEvent.click(failed.querySelector('button[aria-label="Close"]')!));
    expect(screen.queryByText('Upload failed')).toBeNull();
    expect(screen.getByText('Saved')).toBeTruthy();
  });
});
