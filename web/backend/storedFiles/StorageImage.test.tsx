import { act, fireEvent, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configureIntegrations, resetIntegrations } from '../integrations/services';
import { clearStorageImageMemo } from './resolveStorageImage';
import { StorageImage } from './StorageImage';

const BACKEND = 'http://backend.test';

beforeEach(() => {
  for (const method of ['info', 'warn'] as const) vi.spyOn(console, method).mockImplementation(() => {});
  clearStorageImageMemo();
  configureIntegrations({
    backendUrl: () => BACKEND,
    bucket: () => ({
      upload: async () => ({ error: null }),
      createSignedUrl: async () => ({ data: null, error: { message: 'denied' } }),
      download: async () => ({ data: new Blob([new Uint8Array(200)], { type: 'image/png' }), error: null }),
    }),
  });
});
afterEach(() => {
  resetIntegrations();
  vi.restoreAllMocks();
});

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 20));
  });
}

describe('StorageImage', () => {
  it('draws a stored picture once resolved, with its alt text and class, and hides it after a load error', async () => {
    const { container } = render(<StorageImage src={`${BACKEND}/storage/v1/object/authenticated/uploads/a.png`} alt="Logo" className="h-8" />);
    expect(container.querySelector('img')).toBeNull();
    const image = await waitFor(() => {
      const drawn = container.querySelector('img');
      if (!drawn) throw new Error('not drawn yet');
      return drawn;
    });
    expect(image.getAttribute('src')).toMatch(/^data:image\/png;base64,/);
    expect(image.alt).toBe('Logo');
    expect(image.className).toBe('h-8');
    fireEvent.error(image);
    expect(container.querySelector('img')).toBeNull();
  });

  it('draws nothing without a source and shows plain addresses unchanged', async () => {
    const { container, rerender } = render(<StorageImage src="" />);
    await settle();
    expect(container.querySelector('img')).toBeNull();
    rerender(<StorageImage src="https://example.com/a.png" />);
    await waitFor(() => expect(container.querySelector('img')?.getAttribute('src')).toBe('https://example.com/a.png'));
    expect(container.querySelector('img')?.alt).toBe('');
  });
});
