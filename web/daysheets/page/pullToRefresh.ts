// A pull-down on a touch screen: a single finger that starts while the page is scrolled to its top and moves down
// far enough asks for a refresh when it lifts. Sideways swipes (the day navigator, tabs) never count.

/** How far (CSS pixels) the finger must travel down. */
export const PULL_DISTANCE_PX = 80;

export interface PullGesture {
  startX: number;
  startY: number;
  /** The page's scroll offset when the finger touched down. */
  scrollTopAtStart: number;
}

export function isPullDown(gesture: PullGesture, endX: number, endY: number): boolean {
  const down = endY - gesture.startY;
  const across = Math.abs(endX - gesture.startX);
  return gesture.scrollTopAtStart <= 0 && down >= PULL_DISTANCE_PX && down > across;
}

/** Listens on `target` for pull-downs and calls `onPull` for each; answers the function that stops listening. */
export function listenForPullDown(target: Window, onPull: () => void): () => void {
  let gesture: PullGesture | null = null;
  let last: { x: number; y: number } | null = null;
  const start = (event: TouchEvent) => {
    const touch = event.touches.length === 1 ? event.touches[0] : null;
    gesture = touch ? { startX: touch.clientX, startY: touch.clientY, scrollTopAtStart: target.scrollY } : null;
    last = touch ? { x: touch.clientX, y: touch.clientY } : null;
  };
  const move = (event: TouchEvent) => {
    const touch = event.touches[0];
    if (touch) last = { x: touch.clientX, y: touch.clientY };
  };
  const end = () => {
    if (gesture && last && isPullDown(gesture, last.x, last.y)) onPull();
    gesture = null;
    last = null;
  };
  target.addEventListener('touchstart', start, { passive: true });
  target.addEventListener('touchmove', move, { passive: true });
  target.addEventListener('touchend', end);
  target.addEventListener('touchcancel', end);
  return () => {
    target.removeEventListener('touchstart', start);
    target.removeEventListener('touchmove', move);
    target.removeEventListener('touchend', end);
    target.removeEventListener('touchcancel', end);
  };
}
