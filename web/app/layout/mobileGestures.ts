// The frame's two touch gestures on a phone: a swipe from the left edge goes back, and pulling the page down
// from its top refreshes. Their thresholds, apart from the touch events that feed them.

export const EDGE_WIDTH_PX = 30;
export const SWIPE_DISTANCE_PX = 80;
export const PULL_MAX_PX = 120;
export const PULL_TRIGGER_PX = 80;

export interface TouchPoint {
  x: number;
  y: number;
}

/** A swipe that starts within the left 30 px, runs more than 80 px right and drifts less than half that vertically. */
export function isBackSwipe(start: TouchPoint, end: TouchPoint): boolean {
  const across = end.x - start.x;
  return start.x <= EDGE_WIDTH_PX && across > SWIPE_DISTANCE_PX && Math.abs(end.y - start.y) < across / 2;
}

/** The refresh indicator's height for a finger's downward travel: half of it, at most 120 px. */
export function pullHeight(travel: number): number {
  return Math.min(PULL_MAX_PX, Math.max(0, travel / 2));
}

export function pullRefreshes(height: number): boolean {
  return height >= PULL_TRIGGER_PX;
}
