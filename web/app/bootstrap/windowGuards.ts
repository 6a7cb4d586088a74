// Desktop-window behaviours a browser page would not want: no browser context menu, and no file that
// misses a page's own drop zone being opened by the web view in place of the application.

/** Prevents the browser context menu everywhere in the document. Answers a function that undoes it. */
export function blockContextMenu(target: Document = document): () => void {
  const prevent = (event: Event) => event.preventDefault();
  target.addEventListener('contextmenu', prevent);
  return () => target.removeEventListener('contextmenu', prevent);
}

/**
 * Stops window-level drag-over and drop, so a file dropped outside a drop zone is neither opened nor
 * navigated to. Pages with a drop zone handle the events on their own element first.
 */
export function blockWindowFileDrops(target: Window = window): () => void {
  const stop = (event: Event) => {
    event.preventDefault();
    event.stopPropagation();
  };
  target.addEventListener('dragover', stop);
  target.addEventListener('drop', stop);
  return () => {
    target.removeEventListener('dragover', stop);
    target.removeEventListener('drop', stop);
  };
}
