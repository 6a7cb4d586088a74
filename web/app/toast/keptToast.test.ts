import { afterEach, describe, expect, it, vi } from 'vitest';
import { showToastKeptFromLastPage, toastThroughPageLoad } from './keptToast';
import { TOAST_DURATION_MS, currentToasts, dismiss } from './toastStore';

const titles = () => currentToasts().filter((item) => item.open).map((item) => item.title);

afterEach(() => {
  vi.useRealTimers();
  dismiss();
  sessionStorage.clear();
});

describe('a toast kept through a page load', () => {
  it('is shown at once, by the next page, and by any page loaded while it shows; then forgotten', () => {
    vi.useFakeTimers();
    toastThroughPageLoad({ title: 'Account deleted successfully' });
    expect(titles()).toEqual(['Account deleted successfully']);
    for (const _page of ['the landing page', 'a page it loads at once']) {
      dismiss(); // the page goes; the next one starts without toasts
      showToastKeptFromLastPage();
      expect(titles()).toEqual(['Account deleted successfully']);
    }
    vi.advanceTimersByTime(TOAST_DURATION_MS);
    dismiss();
    showToastKeptFromLastPage();
    expect(titles()).toEqual([]);
  });

  it.each([
    ['nothing kept', null, []],
    ['not JSON', '{oops', []],
    ['no title', JSON.stringify({ description: 'x' }), []],
    ['a title that is not text', JSON.stringify({ title: 7 }), []],
    ['a kept toast with its variant', JSON.stringify({ title: 'Gone', variant: 'destructive', extra: 'dropped' }), ['Gone']],
  ])('the next page reads what it finds: %s', (_what, stored, expected) => {
    if (stored !== null) sessionStorage.setItem('toast_after_page_load', stored);
    showToastKeptFromLastPage();
    expect(titles()).toEqual(expected);
    // What it cannot show is forgotten at once; a toast it shows stays kept while it shows.
    expect(sessionStorage.getItem('toast_after_page_load')).toBe(expected.length ? stored : null);
    if (expected.length) expect(currentToasts()[0]).toMatchObject({ variant: 'destructive' });
    if (expected.length) expect(currentToasts()[0]).not.toHaveProperty('extra');
  });
});
