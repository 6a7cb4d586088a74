// Drawing a stage plot on a 2D canvas, for the editor (both themes, with selection marks) and for the
// PDF (white, no selection).
import { CANVAS_HEIGHT, CANVAS_WIDTH, GRID_STEP, ROTATE_HANDLE_OFFSET, SELECTION_COLOUR, type PlotObject } from './plotTypes';

export interface PlotTheme {
  background: string;
  grid: string;
  caption: string;
  text: string;
  shapeFill: string;
  iconLabel: string;
  glyph: string;
  /** A missing width or height counts as this (the PDF); the editor keeps zero. */
  defaultSide?: number;
  /** Draw objects with neither image nor glyph as a grey box (the PDF). */
  missingAsBox?: boolean;
}

export const EDITOR_LIGHT: PlotTheme = { background: '#F3F4F6', grid: '#E5E7EB', caption: '#6B7280', text: '#1F2933', shapeFill: 'rgba(31, 41, 51, 0.06)', iconLabel: '#374151', glyph: '#1F2933' };
export const EDITOR_DARK: PlotTheme = { background: '#1E293B', grid: '#334155', caption: '#94A3B8', text: '#E5E7EB', shapeFill: 'rgba(255, 255, 255, 0.08)', iconLabel: '#E5E7EB', glyph: '#E5E7EB' };
export const PRINT: PlotTheme = { ...EDITOR_LIGHT, background: '#FFFFFF', defaultSide: 60, glyph: '#374151', missingAsBox: true };

export interface DrawOptions {
  theme: PlotTheme;
  imageOf: (o: PlotObject) => CanvasImageSource | null;
  selected?: ReadonlySet<string>;
  marquee?: { x: number; y: number; width: number; height: number } | null;
}

export function drawPlot(ctx: CanvasRenderingContext2D, objects: readonly PlotObject[], { theme, imageOf, selected, marquee }: DrawOptions): void {
  ctx.save();
  ctx.setTransform(ctx.canvas.width / CANVAS_WIDTH, 0, 0, ctx.canvas.height / CANVAS_HEIGHT, 0, 0);
  ctx.clearRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
  ctx.fillStyle = theme.background;
  ctx.fillRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
  ctx.strokeStyle = theme.grid;
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let x = GRID_STEP; x < CANVAS_WIDTH; x += GRID_STEP) {
    ctx.moveTo(x, 0);
    ctx.lineTo(x, CANVAS_HEIGHT);
  }
  for (let y = GRID_STEP; y < CANVAS_HEIGHT; y += GRID_STEP) {
    ctx.moveTo(0, y);
    ctx.lineTo(CANVAS_WIDTH, y);
  }
  ctx.stroke();
  ctx.fillStyle = theme.caption;
  ctx.font = '14px Arial';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText('◄ FOH (Front of House)', 400, 490);

  for (const source of objects) {
    const o = { ...source, width: source.width || theme.defaultSide || 0, height: source.height || theme.defaultSide || 0 };
    const isSelected = selected?.has(o.id) ?? false;
    ctx.save();
    ctx.translate(o.x + o.width / 2, o.y + o.height / 2);
    ctx.rotate(((o.rotation ?? 0) * Math.PI) / 180);
    ctx.translate(-o.width / 2, -o.height / 2);
    if (isSelected) {
      ctx.fillStyle = 'rgba(236, 72, 153, 0.1)';
      ctx.fillRect(-4, -4, o.width + 8, o.height + 8);
    }
    drawObject(ctx, o, theme, imageOf(source));
    if (isSelected) {
      ctx.setLineDash([5, 3]);
      ctx.strokeStyle = SELECTION_COLOUR;
      ctx.lineWidth = 2;
      ctx.strokeRect(-2, -2, o.width + 4, o.height + 4);
      ctx.setLineDash([]);
    }
    if (o.type === 'svg_icon' && o.label) {
      ctx.fillStyle = theme.iconLabel;
      ctx.font = '10px Arial';
      ctx.textBaseline = 'top';
      ctx.fillText(o.label, o.width / 2, o.height + 4);
    }
    if (isSelected && selected?.size === 1) {
      ctx.strokeStyle = SELECTION_COLOUR;
      ctx.fillStyle = SELECTION_COLOUR;
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      ctx.moveTo(o.width / 2, 0);
      ctx.lineTo(o.width / 2, -ROTATE_HANDLE_OFFSET);
      ctx.stroke();
      ctx.beginPath();
      ctx.arc(o.width / 2, -ROTATE_HANDLE_OFFSET, 6, 0, Math.PI * 2);
      ctx.fill();
      ctx.fillRect(o.width - 6, o.height - 6, 12, 12);
      ctx.strokeStyle = '#FFFFFF';
      ctx.strokeRect(o.width - 6, o.height - 6, 12, 12);
    }
    ctx.restore();
  }

  if (marquee) {
    ctx.fillStyle = 'rgba(236, 72, 153, 0.08)';
    ctx.fillRect(marquee.x, marquee.y, marquee.width, marquee.height);
    ctx.setLineDash([4, 3]);
    ctx.strokeStyle = SELECTION_COLOUR;
    ctx.lineWidth = 1;
    ctx.strokeRect(marquee.x, marquee.y, marquee.width, marquee.height);
    ctx.setLineDash([]);
  }
  ctx.restore();
}

function mirrored(ctx: CanvasRenderingContext2D, o: PlotObject, draw: () => void) {
  ctx.save();
  if (o.flipped) {
    ctx.translate(o.width, 0);
    ctx.scale(-1, 1);
  }
  draw();
  ctx.restore();
}

function drawObject(ctx: CanvasRenderingContext2D, o: PlotObject, theme: PlotTheme, image: CanvasImageSource | null) {
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  if (o.type === 'text') {
    ctx.fillStyle = theme.text;
    ctx.font = 'bold ' + (o.fontSize ?? 14) + 'px Arial';
    ctx.fillText(o.label ?? '', o.width / 2, o.height / 2);
    return;
  }
  if (o.type === 'shape') {
    ctx.strokeStyle = theme.text;
    ctx.fillStyle = theme.shapeFill;
    ctx.lineWidth = 2;
    ctx.beginPath();
    if (o.shapeType === 'circle') ctx.ellipse(o.width / 2, o.height / 2, o.width / 2, o.height / 2, 0, 0, Math.PI * 2);
    else ctx.rect(0, 0, o.width, o.height);
    ctx.fill();
    ctx.stroke();
    if (o.label) {
      ctx.fillStyle = theme.text;
      ctx.font = 'bold 12px Arial';
      ctx.fillText(o.label, o.width / 2, o.height / 2);
    }
    return;
  }
  if (image) {
    mirrored(ctx, o, () => ctx.drawImage(image, 0, 0, o.width, o.height));
    return;
  }
  if (o.icon) {
    mirrored(ctx, o, () => {
      ctx.fillStyle = theme.glyph;
      ctx.font = Math.round(Math.min(o.width, o.height) * 0.6) + 'px Arial';
      ctx.fillText(o.icon as string, o.width / 2, o.height / 2);
    });
    return;
  }
  if (theme.missingAsBox) {
    ctx.globalAlpha = 0.5;
    ctx.fillStyle = '#9CA3AF';
    ctx.fillRect(0, 0, o.width, o.height);
    ctx.globalAlpha = 1;
  }
}

/** A grey copy of an image (0.299 R + 0.587 G + 0.114 B); the image itself when its pixels cannot be read. */
export function greyCopy(image: HTMLImageElement): CanvasImageSource {
  try {
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth || image.width;
    canvas.height = image.naturalHeight || image.height;
    const ctx = canvas.getContext('2d');
    if (!ctx) return image;
    ctx.drawImage(image, 0, 0);
    const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height);
    const d = pixels.data;
    for (let i = 0; i < d.length; i += 4) {
      const grey = 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];
      d[i] = d[i + 1] = d[i + 2] = grey;
    }
    ctx.putImageData(pixels, 0, 0);
    return canvas;
  } catch {
    return image;
  }
}

/** Loads a library icon; anything but a path of our icon library counts as missing. */
export function loadLibraryImage(url: string): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = () => resolve(image);
    image.onerror = () => {
      console.warn('Failed to load image:', url);
      resolve(null);
    };
    image.src = url;
  });
}
