import { beforeEach, describe, expect, it, vi } from 'vitest';

const rendered: string[] = [];
vi.mock('html2canvas', () => ({
  default: vi.fn(async (block: HTMLElement) => {
    rendered.push(block.innerHTML);
    const canvas = document.createElement('canvas');
    canvas.toDataURL = () => 'data:image/png;base64,AAAA';
    return canvas;
  }),
}));
const resolved = vi.fn(async (address: string) => 'blob:resolved-' + address.length);
vi.mock('../../documents/storedFiles', () => ({ resolveStorageImage: (address: string) => resolved(address) }));

const { loadImageAsBase64, rasteriseHtml } = await import('./rasterise');

beforeEach(() => {
  rendered.length = 0;
  resolved.mockClear();
});

describe('rasteriseHtml', () => {
  it('places only sanitised HTML in the page, and removes it again', async () => {
    const answer = await rasteriseHtml('<p>Water <img src="x" onerror="window.hacked=1"><script>window.hacked=2</script></p>');
    expect(answer?.dataUrl).toBe('data:image/png;base64,AAAA');
    expect(rendered[0]).toContain('Water');
    expect(rendered[0]).not.toMatch(/onerror|<script/);
    expect(document.querySelector('.tvn-rasterise')).toBeNull();
  });

  it.each(['', '<p> </p>', '<br>'])('answers null for %j', async (html) => {
    expect(await rasteriseHtml(html)).toBeNull();
    expect(rendered).toHaveLength(0);
  });
});

it('loadImageAsBase64 resolves a stored file with the session before fetching it', async () => {
  const stored = 'http://127.0.0.1:54321/storage/v1/object/authenticated/uploads/receipts/plot.png';
  const fetched: string[] = [];
  vi.stubGlobal('fetch', vi.fn(async (address: string) => {
    fetched.push(address);
    throw new Error('offline');
  }));
  // jsdom loads no images, so only the fetch is watched; the answer never arrives here.
  void loadImageAsBase64(stored).catch(() => undefined);
  await vi.waitFor(() => expect(fetched).toHaveLength(1));
  expect(resolved).toHaveBeenCalledWith(stored);
  expect(fetched).toEqual(['blob:resolved-' + stored.length]);
  vi.unstubAllGlobals();
});
