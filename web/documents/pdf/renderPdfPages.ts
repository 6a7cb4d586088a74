import type { PDFDocumentLoadingTask } from 'pdfjs-dist';
import { loadPdfjs } from './loadPdfjs';
import { pageLayout } from './pageLayout';

export interface PdfRendering {
  /** Settles when every page is drawn; rejects on a failure, never after `cancel`. */
  done: Promise<void>;
  /** Stops drawing and releases the pdf.js document. */
  cancel(): void;
}

/** Thrown inside a rendering that was cancelled; never reaches the caller. */
class RenderingCancelled extends Error {}

function pageCanvas(container: HTMLElement, width: number, height: number, canvasWidth: number, canvasHeight: number) {
  const canvas = container.ownerDocument.createElement('canvas');
  canvas.width = canvasWidth;
  canvas.height = canvasHeight;
  Object.assign(canvas.style, {
    display: 'block',
    width: `${width}px`,
    height: `${height}px`,
    margin: '0 auto 12px',
    background: '#ffffff',
    boxShadow: '0 1px 3px rgba(0, 0, 0, 0.12), 0 1px 2px rgba(0, 0, 0, 0.08)',
  });
  canvas.dataset.pdfPage = '';
  container.appendChild(canvas);
  return canvas;
}

/**
 * Draws every page of the PDF `bytes` into `container`, one canvas per page in order, each as wide as the
 * container less a margin. The container is emptied first.
 */
export function renderPdfPages(bytes: Uint8Array, container: HTMLElement): PdfRendering {
  let cancelled = false;
  let task: PDFDocumentLoadingTask | undefined;
  const stopIfCancelled = () => {
    if (cancelled) throw new RenderingCancelled();
  };

  container.replaceChildren();
  const done = (async () => {
    const pdfjs = await loadPdfjs();
    stopIfCancelled();
    task = pdfjs.getDocument({ data: bytes });
    const document = await task.promise;
    for (let number = 1; number <= document.numPages; number += 1) {
      stopIfCancelled();
      const page = await document.getPage(number);
      stopIfCancelled();
      const natural = page.getViewport({ scale: 1 });
      const layout = pageLayout(container.clientWidth, natural.width, natural.height, window.devicePixelRatio);
      const canvas = pageCanvas(container, layout.width, layout.height, layout.canvasWidth, layout.canvasHeight);
      const transform = layout.pixelRatio === 1 ? undefined : [layout.pixelRatio, 0, 0, layout.pixelRatio, 0, 0];
      await page.render({ canvas, viewport: page.getViewport({ scale: layout.scale }), transform }).promise;
      page.cleanup();
    }
  })().catch((error: unknown) => {
    if (cancelled) return;
    throw error;
  });

  return {
    done: done.finally(() => {
      void task?.destroy();
    }),
    cancel() {
      if (cancelled) return;
      cancelled = true;
      void task?.destroy();
    },
  };
}
