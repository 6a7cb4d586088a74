import { useEffect, useRef, useState } from 'react';
import { isBackSwipe, pullHeight, pullRefreshes, type TouchPoint } from './mobileGestures';

export interface MobileGestureHandlers {
  /** Off: no listener at all (the desktop program and computers' browsers). */
  enabled: boolean;
  onBack: () => void;
  /** Runs when a pull is let go past the trigger; the indicator spins until it settles. */
  onRefresh: () => Promise<unknown>;
}

/**
 * The frame's swipe-back and pull-to-refresh, from the window's touch events. Answers the refresh indicator's
 * height (0 when hidden) and whether a refresh runs.
 */
export function useMobileGestures({ enabled, onBack, onRefresh }: MobileGestureHandlers): { pull: number; refreshing: boolean } {
  const [pull, setPull] = useState(0);
  const [refreshing, setRefreshing] = useState(false);
  const handlers = useRef({ onBack, onRefresh });
  handlers.current = { onBack, onRefresh };
  const busy = useRef(false);

  useEffect(() => {
    if (!enabled) return;
    // The browser's own edge-swipe navigation and pull-to-reload would act on the same gestures a second time.
    const root = document.documentElement;
    const overscroll = root.style.overscrollBehavior;
    root.style.overscrollBehavior = 'none';
    let start: TouchPoint | null = null;
    let fromTop = false;
    let height = 0;
    const at = (event: TouchEvent): TouchPoint | null => {
      const touch = event.touches[0] ?? event.changedTouches[0];
      return touch ? { x: touch.clientX, y: touch.clientY } : null;
    };
    const onStart = (event: TouchEvent) => {
      start = event.touches.length === 1 ? at(event) : null;
      fromTop = window.scrollY <= 0;
      height = 0;
    };
    const onMove = (event: TouchEvent) => {
      const point = at(event);
      if (!start || !point || !fromTop || busy.current) return;
      height = pullHeight(point.y - start.y);
      setPull(height);
    };
    const onEnd = (event: TouchEvent) => {
      const point = at(event);
      const began = start;
      start = null;
      if (!began || !point) return;
      if (isBackSwipe(began, point)) {
        setPull(0);
        handlers.current.onBack();
        return;
      }
      if (!fromTop || busy.current || !pullRefreshes(height)) {
        setPull(0);
        return;
      }
      busy.current = true;
      setRefreshing(true);
      void handlers.current
        .onRefresh()
        .catch((error: unknown) => console.warn('[Layout] pull-to-refresh failed:', error))
        .finally(() => {
          busy.current = false;
          setRefreshing(false);
          setPull(0);
        });
    };
    window.addEventListener('touchstart', onStart, { passive: true });
    window.addEventListener('touchmove', onMove, { passive: true });
    window.addEventListener('touchend', onEnd);
    window.addEventListener('touchcancel', onEnd);
    return () => {
      root.style.overscrollBehavior = overscroll;
      window.removeEventListener('touchstart', onStart);
      window.removeEventListener('touchmove', onMove);
      window.removeEventListener('touchend', onEnd);
      window.removeEventListener('touchcancel', onEnd);
    };
  }, [enabled]);

  return { pull, refreshing };
}
