// A toast that must outlive a page load: a sign-out ends by loading the landing page, which would take the
// toast that announced it along before it could be read. It is kept in the tab's session storage and shown
// once by the next page.
import { TOAST_DURATION_MS, toast } from './toastStore';

const KEY = 'toast_after_page_load';

export interface KeptToast {
  title: string;
  description?: string;
  variant?: 'default' | 'destructive';
}

/** Shows `kept` now and keeps it for the page the tab loads next. */
export function toastThroughPageLoad(kept: KeptToast): void {
  toast({ ...kept });
  try {
    sessionStorage.setItem(KEY, JSON.stringify(kept));
  } catch {
    // Without session storage the toast shown now is the only one.
  }
}

/**
 * Shows the toast the page before kept for this one. It is forgotten once it has been shown for its time: a page
 * that loads another one at once (the landing page of a signed-out user may) hands it on.
 */
export function showToastKeptFromLastPage(): void {
  let text: string | null;
  try {
    text = sessionStorage.getItem(KEY);
  } catch {
    return;
  }
  if (!text) return;
  setTimeout(() => {
    try {
      if (sessionStorage.getItem(KEY) === text) sessionStorage.removeItem(KEY);
    } catch {
      // Gone with the storage.
    }
  }, TOAST_DURATION_MS);
  try {
    const kept = JSON.parse(text) as Partial<KeptToast> | null;
    if (typeof kept?.title !== 'string') {
      sessionStorage.removeItem(KEY);
      return;
    }
    toast({
      title: kept.title,
      ...(typeof kept.description === 'string' ? { description: kept.description } : {}),
      ...(kept.variant === 'destructive' ? { variant: 'destructive' } : {}),
    });
  } catch {
    // Not ours to read: nothing to show, and nothing to keep.
    sessionStorage.removeItem(KEY);
  }
}
