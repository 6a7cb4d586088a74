import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PdfDocument } from '../exports';
import { PdfCanvasViewer } from './PdfCanvasViewer';
import { renderPdfPages, type PdfRendering } from './renderPdfPages';

vi.mock('./renderPdfPages', () => ({ renderPdfPages: vi.fn() }));

interface ControlledRendering extends PdfRendering {
  finish(): void;
  fail(error: unknown): void;
}

function controlledRendering(): ControlledRendering {
  let finish!: () => void;
  let fail!: (error: unknown) => void;
  const done = new Promise<void>((resolve, reject) => {
    finish = resolve;
    fail = reject;
  });
  return { done, cancel: vi.fn(), finish, fail };
}

const doc = (label: string) => ({ output: () => new TextEncoder().encode(label).buffer }) as unknown as PdfDocument;
const renders = vi.mocked(renderPdfPages);

beforeEach(() => renders.mockReset());
afterEach(cleanup);

describe('PdfCanvasViewer', () => {
  it('shows "Rendering…" while the pages are drawn and hands pdf.js the document’s bytes', async () => {
    const rendering = controlledRendering();
    renders.mockReturnValue(rendering);
    render(<PdfCanvasViewer doc={doc('%PDF-1')} lightMode />);
    expect(screen.getByText('Rendering…')).toBeTruthy();
    expect(new TextDecoder().decode(renders.mock.calls[0][0])).toBe('%PDF-1');
    rendering.finish();
    await vi.waitFor(() => expect(screen.queryByText('Rendering…')).toBeNull());
  });

  it.each([
    ['the error’s message', new Error('Invalid PDF structure.'), 'Invalid PDF structure.'],
    ['"Preview failed" for an error without a message', new Error(''), 'Preview failed'],
    ['"Preview failed" for something not an error', 'broken', 'Preview failed'],
  ])('on a failure logs it and shows %s', async (_name, error, shown) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const rendering = controlledRendering();
    renders.mockReturnValue(rendering);
    render(<PdfCanvasViewer doc={doc('x')} />);
    rendering.fail(error);
    expect((await screen.findByRole('alert')).textContent).toBe(shown);
    expect(log).toHaveBeenCalledWith('[PdfCanvasViewer] render failed', error);
    log.mockRestore();
  });

  it('stops the rendering when the document changes and when the viewer goes away', () => {
    const first = controlledRendering();
    const second = controlledRendering();
    renders.mockReturnValueOnce(first).mockReturnValueOnce(second);
    const view = render(<PdfCanvasViewer doc={doc('one')} />);
    view.rerender(<PdfCanvasViewer doc={doc('two')} />);
    expect(first.cancel).toHaveBeenCalledTimes(1);
    expect(second.cancel).not.toHaveBeenCalled();
    view.unmount();
    expect(second.cancel).toHaveBeenCalledTimes(1);
  });

  it('draws nothing without a document', () => {
    render(<PdfCanvasViewer doc={null} />);
    expect(renders).not.toHaveBeenCalled();
    expect(screen.queryByText('Rendering…')).toBeNull();
  });
});
