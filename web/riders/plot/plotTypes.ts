// The stage-plot drawing as stored in `canvas_json`: objects on a fixed 800 × 500 canvas, later ones on top.

export const CANVAS_WIDTH = 800;
export const CANVAS_HEIGHT = 500;
export const GRID_STEP = 40;
export const SNAP_STEP = 20;
export const HANDLE_RADIUS = 20;
export const MIN_SIDE = 20;
export const MAX_SIDE = 400;
export const ROTATE_HANDLE_OFFSET = 28;
export const NEW_ICON_BOX = 80;
export const SELECTION_COLOUR = '#EC4899';
export const ICON_ROOT = '/stageplot-icons/';

export type PlotObjectType = 'svg_icon' | 'text' | 'shape';

export interface PlotObject {
  id: string;
  type: PlotObjectType;
  iconId?: string;
  iconUrl?: string;
  icon?: string;
  label?: string;
  shapeType?: 'rect' | 'circle';
  x: number;
  y: number;
  width: number;
  height: number;
  originalWidth?: number;
  originalHeight?: number;
  rotation?: number;
  flipped?: boolean;
  fontSize?: number;
}

export interface PlotCanvas {
  objects: PlotObject[];
  grayscale: boolean;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A stored `canvas_json` read defensively: anything that is not a drawing object is dropped. */
export function readCanvas(stored: unknown): PlotCanvas {
  const source = isObject(stored) ? stored : {};
  const objects = Array.isArray(source.objects) ? source.objects : [];
  return {
    grayscale: source.grayscale === true,
    objects: objects.filter(
      (o): o is PlotObject => isObject(o) && typeof o.id === 'string' && ['svg_icon', 'text', 'shape'].includes(String(o.type)),
    ),
  };
}

/** Whether a stored icon address may be loaded: only paths of our own icon library, never another address. */
export function isLibraryIconUrl(url: unknown): url is string {
  if (typeof url !== 'string' || !url.startsWith(ICON_ROOT)) return false;
  const rest = url.slice(ICON_ROOT.length);
  return rest.length > 0 && !rest.split('/').some((part) => part === '..' || part === '' || part === '.') && !/[?#\\:]/.test(rest);
}
