// How a running export shows itself. From the moment it starts, a notice at the foot of the window says what
// it is doing ("Generating PDF..."), drawn straight into the document as the export toast is, so that it also
// shows over dialogs; the save's "Exported: …" takes its place, and a failure is left to the page's own words.
// The hook also gives the pressed button the same text, so it says the export is under way.
import { useCallback, useRef, useState } from 'react';

/** The notice of the export under way, if any. */
let notice: HTMLElement | null = null;

/** Shows (or changes) the progress notice. */
function showNotice(text: string): void {
  if (typeof document === 'undefined' || !document.body) return;
  if (!notice) {
    // The outcome of an earlier export would sit under this one's progress: the new export supersedes it.
    for (const earlier of document.querySelectorAll('[data-export-toast]')) earlier.remove();
    notice = document.createElement('div');
    notice.setAttribute('role', 'status');
    notice.dataset.exportProgress = '';
    Object.assign(notice.style, {
      position: 'fixed',
      bottom: '24px',
      left: '50%',
      transform: 'translateX(-50%)',
      background: '#1e293b',
      color: '#f8fafc',
      border: '1px solid #475569',
      fontSize: '14px',
      padding: '12px 24px',
      borderRadius: '8px',
      zIndex: '2147483647',
      display: 'flex',
      alignItems: 'center',
      gap: '8px',
      boxShadow: '0 4px 12px rgba(0, 0, 0, 0.25)',
    } satisfies Partial<CSSStyleDeclaration>);
    const wheel = document.createElement('span');
    wheel.setAttribute('aria-hidden', 'true');
    Object.assign(wheel.style, {
      width: '14px',
      height: '14px',
      borderRadius: '50%',
      border: '2px solid #94a3b8',
      borderTopColor: 'transparent',
      display: 'inline-block',
    } satisfies Partial<CSSStyleDeclaration>);
    wheel.animate?.([{ transform: 'rotate(0deg)' }, { transform: 'rotate(360deg)' }], { duration: 900, iterations: Infinity });
    const words = document.createElement('span');
    notice.append(wheel, words);
    document.body.appendChild(notice);
  }
  // The text may carry user text (a tour's name): it goes in as text, never as markup.
  (notice.lastChild as HTMLElement).textContent = text;
}

/** Removes the progress notice: the export ended, or its outcome is being shown in its place. */
export function endExportProgress(): void {
  notice?.remove();
  notice = null;
}

/** What a running export may do with its progress: say how far it is. */
export type ExportProgress = (text: string) => void;

/**
 * Runs `work` with the progress notice showing `text` (`work` may change it as it goes) until it ends;
 * answers what `work` answered and passes its failure on to the caller, which says what failed.
 */
export async function runExport<T>(text: string, work: (progress: ExportProgress) => Promise<T>): Promise<T> {
  showNotice(text);
  try {
    return await work((next) => showNotice(next));
  } finally {
    endExportProgress();
  }
}

/**
 * One page's exports: `progress` is the running export's text (null when none runs), for the pressed button
 * to show and to disable it; `run` runs one export as `runExport` does, one at a time.
 */
export function useExportRun(): { progress: string | null; run: <T>(text: string, work: (progress: ExportProgress) => Promise<T>) => Promise<T | undefined> } {
  const [progress, setProgress] = useState<string | null>(null);
  const running = useRef(false);
  const run = useCallback(async <T,>(text: string, work: (progress: ExportProgress) => Promise<T>): Promise<T | undefined> => {
    if (running.current) return undefined;
    running.current = true;
    setProgress(text);
    try {
      return await runExport(text, (report) =>
        work((next) => {
          setProgress(next);
          report(next);
        }),
      );
    } finally {
      running.current = false;
      setProgress(null);
    }
  }, []);
  return { progress, run };
}
