// The stage-plot editor's geometry apart from drawing: placing, hit-testing rotated boxes, moving, resizing
// and rotating, each as a pure function of the objects and the pointer.
import {
  CANVAS_HEIGHT,
  CANVAS_WIDTH,
  HANDLE_RADIUS,
  MAX_SIDE,
  MIN_SIDE,
  NEW_ICON_BOX,
  ROTATE_HANDLE_OFFSET,
  SNAP_STEP,
  type PlotObject,
} from './plotTypes';

export interface Point {
  x: number;
  y: number;
}

/** prefix + "_" + milliseconds + "_" + nine base-36 characters. */
export function newObjectId(prefix: 'icon' | 'shape' | 'text', now = Date.now(), random: () => number = Math.random): string {
  let tail = '';
  while (tail.length < 9) tail += Math.floor(random() * 36).toString(36);
  return prefix + '_' + now + '_' + tail;
}

/** A library icon's size on the canvas: fitted into 80 × 80, never enlarged, rounded. */
export function placedIconSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(NEW_ICON_BOX / width, NEW_ICON_BOX / height, 1);
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

/** The top-left corner that centres a box of that size on the canvas. */
export function centredAt(width: number, height: number): Point {
  return { x: CANVAS_WIDTH / 2 - width / 2, y: CANVAS_HEIGHT / 2 - height / 2 };
}

function centreOf(o: PlotObject): Point {
  return { x: o.x + o.width / 2, y: o.y + o.height / 2 };
}

/** A point turned by `degrees` clockwise about a centre (canvas y points down). */
export function rotatePoint(p: Point, centre: Point, degrees: number): Point {
  const r = (degrees * Math.PI) / 180;
  const dx = p.x - centre.x;
  const dy = p.y - centre.y;
  return { x: centre.x + dx * Math.cos(r) - dy * Math.sin(r), y: centre.y + dx * Math.sin(r) + dy * Math.cos(r) };
}

/** Whether a point lies in the object's box turned by its rotation. */
export function containsPoint(o: PlotObject, p: Point): boolean {
  const local = rotatePoint(p, centreOf(o), -(o.rotation ?? 0));
  return local.x >= o.x && local.x <= o.x + o.width && local.y >= o.y && local.y <= o.y + o.height;
}

/** The topmost object under the point, or null. */
export function hitObject(objects: readonly PlotObject[], p: Point): PlotObject | null {
  for (let i = objects.length - 1; i >= 0; i--) if (containsPoint(objects[i], p)) return objects[i];
  return null;
}

export function rotationHandle(o: PlotObject): Point {
  return rotatePoint({ x: o.x + o.width / 2, y: o.y - ROTATE_HANDLE_OFFSET }, centreOf(o), o.rotation ?? 0);
}

export function resizeHandle(o: PlotObject): Point {
  return rotatePoint({ x: o.x + o.width, y: o.y + o.height }, centreOf(o), o.rotation ?? 0);
}

/** Which handle of a single selected object a press lands on. */
export function handleAt(o: PlotObject, p: Point): 'rotate' | 'resize' | null {
  const near = (h: Point) => Math.hypot(h.x - p.x, h.y - p.y) <= HANDLE_RADIUS;
  if (near(rotationHandle(o))) return 'rotate';
  if (near(resizeHandle(o))) return 'resize';
  return null;
}

/**
 * The objects moved by the pointer's offset from the press: snapped to 20 when asked, limited so the
 * bounding box of the moved group stays on the canvas. `start` are the objects as they were at the press.
 */
export function moveGroup(start: readonly PlotObject[], offset: Point, snap: boolean): PlotObject[] {
  if (start.length === 0) return [];
  let dx = snap ? Math.round(offset.x / SNAP_STEP) * SNAP_STEP : offset.x;
  let dy = snap ? Math.round(offset.y / SNAP_STEP) * SNAP_STEP : offset.y;
  const left = Math.min(...start.map((o) => o.x));
  const top = Math.min(...start.map((o) => o.y));
  const right = Math.max(...start.map((o) => o.x + o.width));
  const bottom = Math.max(...start.map((o) => o.y + o.height));
  dx = Math.max(-left, Math.min(CANVAS_WIDTH - right, dx));
  dy = Math.max(-top, Math.min(CANVAS_HEIGHT - bottom, dy));
  return start.map((o) => ({ ...o, x: o.x + dx, y: o.y + dy }));
}

/** One object nudged by the arrow keys, kept inside the canvas. */
export function nudge(o: PlotObject, dx: number, dy: number): PlotObject {
  return {
    ...o,
    x: Math.max(0, Math.min(CANVAS_WIDTH - o.width, o.x + dx)),
    y: Math.max(0, Math.min(CANVAS_HEIGHT - o.height, o.y + dy)),
  };
}

/** The scale a resize may use: 20 to 400 units per side, the aspect ratio kept. */
export function clampScale(scale: number, width: number, height: number): number {
  const low = Math.max(MIN_SIDE / width, MIN_SIDE / height);
  const high = Math.min(MAX_SIDE / width, MAX_SIDE / height);
  return Math.max(low, Math.min(high, scale));
}

/** The object resized about its unchanged centre; `start` as at the press, scale = distance now / at the press. */
export function resizeObject(start: PlotObject, pressDistance: number, distanceNow: number): PlotObject {
  const scale = clampScale(pressDistance > 0 ? distanceNow / pressDistance : 1, start.width, start.height);
  const width = start.width * scale;
  const height = start.height * scale;
  const centre = centreOf(start);
  const resized: PlotObject = { ...start, width, height, x: centre.x - width / 2, y: centre.y - height / 2 };
  if (start.type === 'text') resized.fontSize = Math.max(6, (start.fontSize ?? 14) * scale);
  return resized;
}

export function distanceFromCentre(o: PlotObject, p: Point): number {
  const c = centreOf(o);
  return Math.hypot(p.x - c.x, p.y - c.y);
}

/** Degrees brought into 0 to 359. */
export function normaliseDegrees(degrees: number): number {
  return ((Math.round(degrees) % 360) + 360) % 360;
}

/** The rotation the pointer gives: its angle about the centre plus 90°, in 15° steps with Shift. */
export function pointerRotation(o: PlotObject, p: Point, stepped: boolean): number {
  const c = centreOf(o);
  let degrees = (Math.atan2(p.y - c.y, p.x - c.x) * 180) / Math.PI + 90;
  if (stepped) degrees = Math.round(degrees / 15) * 15;
  return normaliseDegrees(degrees);
}

export function rotatedBy(o: PlotObject, degrees: number): PlotObject {
  return { ...o, rotation: normaliseDegrees((o.rotation ?? 0) + degrees) };
}

/** Whether two unrotated boxes overlap (marquee selection). */
export function overlaps(o: PlotObject, box: { x: number; y: number; width: number; height: number }): boolean {
  return o.x < box.x + box.width && o.x + o.width > box.x && o.y < box.y + box.height && o.y + o.height > box.y;
}

/** The marquee's box from its two corners. */
export function marqueeBox(a: Point, b: Point) {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(a.x - b.x), height: Math.abs(a.y - b.y) };
}

/** Copies 20 units right and down (kept on the canvas) with new ids. */
export function duplicates(selection: readonly PlotObject[], makeId: (prefix: 'icon' | 'text') => string): PlotObject[] {
  return selection.map((o) => ({ ...nudge(o, 20, 20), id: makeId(o.type === 'text' ? 'text' : 'icon') }));
}

/** The selection moved to the end (front) or the start (back) of the list, keeping its order. */
export function restack(objects: readonly PlotObject[], selected: ReadonlySet<string>, toFront: boolean): PlotObject[] {
  const chosen = objects.filter((o) => selected.has(o.id));
  const rest = objects.filter((o) => !selected.has(o.id));
  return toFront ? [...rest, ...chosen] : [...chosen, ...rest];
}
