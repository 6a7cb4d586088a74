import { useEffect, useRef, useState } from 'react';
import { cn } from '../../foundation/ui/cn';
import type { PdfDocument } from '../exports';
import { renderPdfPages } from './renderPdfPages';

export interface PdfCanvasViewerProps {
  /** A jsPDF document; each new document is drawn afresh. */
  doc: PdfDocument | null | undefined;
  lightMode?: boolean;
  className?: string;
}

type ViewerState = { kind: 'idle' } | { kind: 'rendering' } | { kind: 'failed'; message: string };

function failureMessage(error: unknown): string {
  return error instanceof Error && error.message ? error.message : 'Preview failed';
}

/** Previews a PDF page by page on canvases, as wide as the viewer; pdf.js is fetched on first use. */
export function PdfCanvasViewer({ doc, lightMode, className }: PdfCanvasViewerProps) {
  const pages = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<ViewerState>({ kind: 'idle' });

  useEffect(() => {
    const container = pages.current;
    if (!container) return;
    if (!doc) {
      container.replaceChildren();
      setState({ kind: 'idle' });
      return;
    }
    setState({ kind: 'rendering' });
    let rendering: ReturnType<typeof renderPdfPages> | undefined;
    let current = true;
    try {
      rendering = renderPdfPages(new Uint8Array(doc.output('arraybuffer')), container);
      rendering.done.then(
        () => current && setState({ kind: 'idle' }),
        (error: unknown) => {
          console.error('[PdfCanvasViewer] render failed', error);
          if (current) setState({ kind: 'failed', message: failureMessage(error) });
        },
      );
    } catch (error) {
      console.error('[PdfCanvasViewer] render failed', error);
      setState({ kind: 'failed', message: failureMessage(error) });
    }
    return () => {
      current = false;
      rendering?.cancel();
    };
  }, [doc]);

  return (
    <div
      className={cn(
        'relative h-full overflow-auto py-2 [-webkit-overflow-scrolling:touch]',
        lightMode ? 'bg-[#F3F4F6]' : 'bg-slate-800',
        className,
      )}
      data-testid="pdf-canvas-viewer"
    >
      {state.kind === 'rendering' && (
        <span
          className={cn(
            'absolute right-3 top-2 z-10 rounded px-2 py-1 text-xs',
            lightMode ? 'bg-white/80 text-gray-700' : 'bg-slate-900/80 text-slate-200',
          )}
          role="status"
        >
          Rendering…
        </span>
      )}
      {state.kind === 'failed' && (
        <p className="mx-2 mb-2 rounded bg-red-600 px-3 py-2 text-sm text-white" role="alert">
          {state.message}
        </p>
      )}
      <div ref={pages} />
    </div>
  );
}
