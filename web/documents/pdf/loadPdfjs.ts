// pdf.js is large, so it is fetched the first time a preview is shown. Its worker is the file shipped
// with the front end (Vite copies it and gives its address): the desktop serves the application from
// its own scheme and has no network to fetch a worker from.
import type * as Pdfjs from 'pdfjs-dist';

export type PdfjsModule = typeof Pdfjs;

let loading: Promise<PdfjsModule> | undefined;

export function loadPdfjs(): Promise<PdfjsModule> {
  loading ??= Promise.all([import('pdfjs-dist'), import('pdfjs-dist/build/pdf.worker.min.mjs?url')]).then(
    ([pdfjs, worker]) => {
      pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
      return pdfjs;
    },
  );
  // A failed fetch may succeed next time (for example after an update replaced the files).
  loading.catch(() => {
    loading = undefined;
  });
  return loading;
}
