// The day sheet's layout state kept on the device: folded cards, the narrow schedule view, and whether the
// window is narrow.
import { useCallback, useEffect, useState } from 'react';
import { COLLAPSED_KEY, SCHEDULE_VIEW_KEY, parseCollapsed, parseScheduleView, toggledCollapsed, type CollapsedState, type ScheduleView } from './daySheetLayout';

const read = (key: string) => {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
};

const write = (key: string, value: string) => {
  try {
    window.localStorage.setItem(key, value);
  } catch (error) {
    console.warn('[TourvaneTour] Could not keep the layout:', error);
  }
};

export function useCollapsedCards(): [CollapsedState, (key: string) => void] {
  const [state, setState] = useState(() => parseCollapsed(read(COLLAPSED_KEY)));
  const toggle = useCallback((key: string) => {
    setState((current) => {
      const next = toggledCollapsed(current, key);
      write(COLLAPSED_KEY, JSON.stringify(next));
      return next;
    });
  }, []);
  return [state, toggle];
}

export function useScheduleView(): [ScheduleView, (view: ScheduleView) => void] {
  const [view, setView] = useState(() => parseScheduleView(read(SCHEDULE_VIEW_KEY)));
  const choose = useCallback((next: ScheduleView) => {
    write(SCHEDULE_VIEW_KEY, next);
    setView(next);
  }, []);
  return [view, choose];
}

const NARROW_QUERY = '(max-width: 767px)';

export function useNarrowScreen(): boolean {
  const [narrow, setNarrow] = useState(() => typeof window.matchMedia === 'function' && window.matchMedia(NARROW_QUERY).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(NARROW_QUERY);
    const follow = () => setNarrow(query.matches);
    follow();
    query.addEventListener('change', follow);
    return () => query.removeEventListener('change', follow);
  }, []);
  return narrow;
}
