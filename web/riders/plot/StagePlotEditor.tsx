// The stage-plot editor: a fixed 800 × 500 canvas, the icon palette, the toolbar and the pointer and key
// handling. Objects live in memory until "Save Stage Plot" hands the drawing over.
import { Circle, Copy, Download, FlipHorizontal, Grid3x3, Palette, RotateCw, Square, Trash2, Type, ArrowUpToLine, ArrowDownToLine } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { isDesktop } from '../../foundation/platform';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { saveFileBytes } from '../../documents/exports';
import { useIconManifest, type IconManifest } from '../riderQueries';
import { EDITOR_DARK, EDITOR_LIGHT, drawPlot, greyCopy, loadLibraryImage } from './drawPlot';
import {
  centredAt,
  distanceFromCentre,
  duplicates,
  handleAt,
  hitObject,
  marqueeBox,
  moveGroup,
  newObjectId,
  nudge,
  overlaps,
  placedIconSize,
  pointerRotation,
  resizeObject,
  restack,
  rotatedBy,
  type Point,
} from './plotGeometry';
import { CANVAS_HEIGHT, CANVAS_WIDTH, ICON_ROOT, isLibraryIconUrl, readCanvas, type PlotCanvas, type PlotObject } from './plotTypes';

type Drag =
  | { kind: 'move'; start: Point; objects: PlotObject[] }
  | { kind: 'resize'; start: PlotObject; pressDistance: number }
  | { kind: 'rotate'; id: string }
  | { kind: 'marquee'; start: Point; now: Point; adding: boolean };

export interface StagePlotEditorProps {
  initialCanvas?: unknown;
  onSave: (canvas: PlotCanvas) => void;
  lightMode: boolean;
}

function IconPalette({ manifest, onPick }: { manifest: IconManifest | undefined; onPick: (item: IconManifest['categories'][number]['items'][number]) => void }) {
  const [search, setSearch] = useState('');
  const [open, setOpen] = useState<Set<string>>(new Set());
  if (!manifest) return <p className="p-3 text-sm text-muted-foreground">Loading icons…</p>;
  const found = search.trim() ? manifest.categories.flatMap((c) => c.items).filter((i) => i.label.toLowerCase().includes(search.trim().toLowerCase())) : null;
  const entry = (item: IconManifest['categories'][number]['items'][number]) => (
    <button key={item.id} type="button" className="flex items-center gap-2 rounded-md p-1.5 text-left text-sm hover:bg-muted" onClick={() => onPick(item)}>
      <img src={ICON_ROOT + item.file} alt="" className="h-8 w-8 object-contain" onError={(e) => (e.currentTarget.style.display = 'none')} />
      <span>{item.label}</span>
    </button>
  );
  return (
    <div className="flex flex-col gap-2">
      <Input placeholder="Search icons..." value={search} onChange={(e) => setSearch(e.target.value)} aria-label="Search icons" />
      {found ? (
        found.length ? <div className="flex flex-col">{found.map(entry)}</div> : <p className="text-sm text-muted-foreground">No icons found</p>
      ) : (
        manifest.categories.map((category) => (
          <div key={category.id}>
            <button
              type="button"
              className="flex w-full justify-between rounded-md px-1.5 py-1 text-sm font-medium hover:bg-muted"
              onClick={() => setOpen((s) => {
                const next = new Set(s);
                if (!next.delete(category.id)) next.add(category.id);
                return next;
              })}
            >
              <span>{category.label}</span>
              <span className="text-muted-foreground">{category.items.length}</span>
            </button>
            {open.has(category.id) && <div className="flex flex-col pl-1">{category.items.map(entry)}</div>}
          </div>
        ))
      )}
    </div>
  );
}

export function StagePlotEditor({ initialCanvas, onSave, lightMode }: StagePlotEditorProps) {
  const initial = useMemo(() => readCanvas(initialCanvas), [initialCanvas]);
  const [objects, setObjects] = useState<PlotObject[]>(initial.objects);
  const [grayscale, setGrayscale] = useState(initial.grayscale);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [snap, setSnap] = useState(true);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [textDraft, setTextDraft] = useState<string | null>(null);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [loadedCount, setLoadedCount] = useState(0);
  const canvas = useRef<HTMLCanvasElement>(null);
  const images = useRef(new Map<string, HTMLImageElement | null>());
  const greys = useRef(new Map<string, CanvasImageSource>());
  const manifest = useIconManifest();
  useEffect(() => {
    if (manifest.error) console.warn('Failed to load stageplot icons manifest:', manifest.error);
  }, [manifest.error]);

  // Every object's image is fetched once per editor; only our own library's paths are loaded at all.
  useEffect(() => {
    for (const o of objects) {
      const url = o.iconUrl;
      if (!isLibraryIconUrl(url) || images.current.has(url)) continue;
      images.current.set(url, null);
      void loadLibraryImage(url).then((image) => {
        images.current.set(url, image);
        if (image) setLoadedCount((n) => n + 1);
      });
    }
  }, [objects]);

  const imageOf = useCallback(
    (o: PlotObject): CanvasImageSource | null => {
      if (!isLibraryIconUrl(o.iconUrl)) return null;
      const image = images.current.get(o.iconUrl);
      if (!image) return null;
      if (!grayscale) return image;
      let grey = greys.current.get(o.iconUrl);
      if (!grey) {
        grey = greyCopy(image);
        greys.current.set(o.iconUrl, grey);
      }
      return grey;
    },
    [grayscale],
  );

  const redraw = useCallback(
    (withSelection = true) => {
      const ctx = canvas.current?.getContext('2d');
      if (!ctx) return;
      drawPlot(ctx, objects, {
        theme: lightMode ? EDITOR_LIGHT : EDITOR_DARK,
        imageOf,
        selected: withSelection ? selected : undefined,
        marquee: withSelection && drag?.kind === 'marquee' ? marqueeBox(drag.start, drag.now) : null,
      });
    },
    [objects, selected, drag, lightMode, imageOf],
  );
  useEffect(() => redraw(), [redraw, loadedCount]);

  const toCanvas = (event: { clientX: number; clientY: number }): Point => {
    const box = canvas.current?.getBoundingClientRect();
    if (!box) return { x: 0, y: 0 };
    return { x: ((event.clientX - box.left) * CANVAS_WIDTH) / box.width, y: ((event.clientY - box.top) * CANVAS_HEIGHT) / box.height };
  };
  const selection = objects.filter((o) => selected.has(o.id));
  const single = selection.length === 1 ? selection[0] : null;

  const press = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    const p = toCanvas(event);
    const shift = event.shiftKey && event.pointerType === 'mouse';
    event.currentTarget.setPointerCapture?.(event.pointerId);
    if (single) {
      const handle = handleAt(single, p);
      if (handle === 'rotate') return setDrag({ kind: 'rotate', id: single.id });
      if (handle === 'resize') return setDrag({ kind: 'resize', start: single, pressDistance: distanceFromCentre(single, p) });
    }
    const hit = hitObject(objects, p);
    if (hit) {
      if (shift) {
        setSelected((s) => {
          const next = new Set(s);
          if (!next.delete(hit.id)) next.add(hit.id);
          return next;
        });
        return;
      }
      const nextSelection = selected.has(hit.id) ? selected : new Set([hit.id]);
      setSelected(nextSelection);
      setDrag({ kind: 'move', start: p, objects: objects.filter((o) => nextSelection.has(o.id)) });
      return;
    }
    setDrag({ kind: 'marquee', start: p, now: p, adding: shift });
  };

  const move = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    if (!drag) return;
    const p = toCanvas(event);
    if (drag.kind === 'marquee') return setDrag({ ...drag, now: p });
    if (drag.kind === 'move') {
      const moved = new Map(moveGroup(drag.objects, { x: p.x - drag.start.x, y: p.y - drag.start.y }, snap).map((o) => [o.id, o]));
      setObjects((all) => all.map((o) => moved.get(o.id) ?? o));
    } else if (drag.kind === 'resize') {
      const resized = resizeObject(drag.start, drag.pressDistance, distanceFromCentre(drag.start, p));
      setObjects((all) => all.map((o) => (o.id === resized.id ? resized : o)));
    } else {
      setObjects((all) => all.map((o) => (o.id === drag.id ? { ...o, rotation: pointerRotation(o, p, event.shiftKey) } : o)));
    }
  };

  const release = () => {
    if (drag?.kind === 'marquee') {
      const box = marqueeBox(drag.start, drag.now);
      if (box.width < 4 && box.height < 4) {
        if (!drag.adding) setSelected(new Set());
      } else {
        const inside = objects.filter((o) => overlaps(o, box)).map((o) => o.id);
        setSelected((s) => new Set([...(drag.adding ? s : []), ...inside]));
      }
    }
    setDrag(null);
  };

  const removeSelection = () => {
    setObjects((all) => all.filter((o) => !selected.has(o.id)));
    setSelected(new Set());
  };
  const changeSelection = (change: (o: PlotObject) => PlotObject) => setObjects((all) => all.map((o) => (selected.has(o.id) ? change(o) : o)));

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (selected.size === 0) return;
      const target = event.target as HTMLElement | null;
      if (target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable)) return;
      const step = event.shiftKey ? 10 : 1;
      const arrows: Record<string, [number, number]> = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
      if (event.key === 'Delete' || event.key === 'Backspace') {
        event.preventDefault();
        setObjects((all) => all.filter((o) => !selected.has(o.id)));
        setSelected(new Set());
      } else if (arrows[event.key]) {
        event.preventDefault();
        const [dx, dy] = arrows[event.key];
        setObjects((all) => all.map((o) => (selected.has(o.id) ? nudge(o, dx, dy) : o)));
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [selected]);

  const add = (o: PlotObject) => {
    setObjects((all) => [...all, o]);
    setSelected(new Set([o.id]));
  };
  const addIcon = (item: IconManifest['categories'][number]['items'][number]) => {
    const size = placedIconSize(item.width, item.height);
    const at = centredAt(size.width, size.height);
    add({ id: newObjectId('icon'), type: 'svg_icon', iconId: item.id, iconUrl: ICON_ROOT + item.file, label: '', ...at, ...size, originalWidth: size.width, originalHeight: size.height, rotation: 0, flipped: false });
    setSheetOpen(false);
  };
  const addShape = (shapeType: 'rect' | 'circle') =>
    add({ id: newObjectId('shape'), type: 'shape', shapeType, label: '', ...centredAt(80, 80), width: 80, height: 80, originalWidth: 80, originalHeight: 80, rotation: 0 });
  const addText = () => {
    const label = (textDraft ?? '').trim();
    setTextDraft(null);
    if (!label) return;
    add({ id: newObjectId('text'), type: 'text', label, fontSize: 14, ...centredAt(80, 20), width: 80, height: 20, originalWidth: 80, originalHeight: 20, rotation: 0 });
  };
  const exportPng = async () => {
    redraw(false);
    const element = canvas.current;
    if (!element) return;
    try {
      if (isDesktop()) {
        const blob = await new Promise<Blob | null>((resolve) => element.toBlob(resolve, 'image/png'));
        if (blob) await saveFileBytes(await blob.arrayBuffer(), 'stage-plot.png');
      } else {
        const link = document.createElement('a');
        link.download = 'stage-plot.png';
        link.href = element.toDataURL('image/png');
        link.click();
      }
    } finally {
      redraw(true);
    }
  };
  const none = selected.size === 0;

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-1" role="toolbar" aria-label="Stage plot tools">
        <Button variant="secondary" size="sm" onClick={() => setTextDraft('')}>
          <Type className="h-4 w-4" /> Text
        </Button>
        <Button variant="secondary" size="sm" onClick={() => addShape('rect')}>
          <Square className="h-4 w-4" /> Square
        </Button>
        <Button variant="secondary" size="sm" onClick={() => addShape('circle')}>
          <Circle className="h-4 w-4" /> Circle
        </Button>
        <span className="mx-1 h-6 w-px bg-border" />
        <Button variant="ghost" size="sm" disabled={none} onClick={() => {
          const copies = duplicates(selection, newObjectId);
          setObjects((all) => [...all, ...copies]);
          setSelected(new Set(copies.map((c) => c.id)));
        }}>
          <Copy className="h-4 w-4" /> Duplicate
        </Button>
        <Button variant="ghost" size="sm" disabled={none} onClick={() => changeSelection((o) => rotatedBy(o, 45))}>
          <RotateCw className="h-4 w-4" /> Rotate 45°
        </Button>
        <Button variant="ghost" size="sm" disabled={none} onClick={() => changeSelection((o) => ({ ...o, flipped: !o.flipped }))}>
          <FlipHorizontal className="h-4 w-4" /> Flip horizontally
        </Button>
        <Button variant="ghost" size="sm" disabled={none} onClick={() => setObjects((all) => restack(all, selected, true))}>
          <ArrowUpToLine className="h-4 w-4" /> Bring to front
        </Button>
        <Button variant="ghost" size="sm" disabled={none} onClick={() => setObjects((all) => restack(all, selected, false))}>
          <ArrowDownToLine className="h-4 w-4" /> Send to back
        </Button>
        <Button variant="ghost" size="sm" disabled={none} aria-label="Delete" onClick={removeSelection}>
          <Trash2 className="h-4 w-4" />
        </Button>
        <span className="mx-1 h-6 w-px bg-border" />
        <Button variant={snap ? 'primary' : 'ghost'} size="sm" title="Snap to grid" aria-pressed={snap} onClick={() => setSnap(!snap)}>
          <Grid3x3 className="h-4 w-4" /> Snap
        </Button>
        <Button variant={grayscale ? 'primary' : 'ghost'} size="sm" title="Grayscale (for black & white printing)" aria-pressed={grayscale} onClick={() => setGrayscale(!grayscale)}>
          <Palette className="h-4 w-4" /> Mono
        </Button>
        <Button variant="ghost" size="sm" onClick={() => void exportPng()}>
          <Download className="h-4 w-4" /> Export PNG
        </Button>
      </div>
      {textDraft !== null && (
        <form className="flex gap-2" onSubmit={(e) => { e.preventDefault(); addText(); }}>
          <Input autoFocus placeholder="Enter text label..." value={textDraft} onChange={(e) => setTextDraft(e.target.value)} onKeyDown={(e) => e.key === 'Escape' && setTextDraft(null)} />
          <Button type="submit" size="sm">Add</Button>
          <Button type="button" variant="secondary" size="sm" onClick={() => setTextDraft(null)}>Cancel</Button>
        </form>
      )}
      {single && (
        <label className="flex items-center gap-2 text-sm">
          <span>{single.type === 'text' ? 'Text:' : 'Label:'}</span>
          <Input
            className="max-w-sm"
            placeholder={single.type === 'text' ? 'Text…' : 'e.g. Lead Vox, Gtr 1, DI 2'}
            value={single.label ?? ''}
            onChange={(e) => setObjects((all) => all.map((o) => (o.id === single.id ? { ...o, label: e.target.value } : o)))}
          />
        </label>
      )}
      {selection.length > 1 && <p className="text-sm text-muted-foreground">{selection.length + ' items selected — drag to move them together, or use the toolbar.'}</p>}
      <div className="flex gap-3">
        <div className="min-w-0 flex-1">
          <canvas
            ref={canvas}
            width={CANVAS_WIDTH}
            height={CANVAS_HEIGHT}
            aria-label="Stage plot canvas"
            className="w-full touch-none rounded-lg border border-border"
            style={{ aspectRatio: '800 / 500' }}
            onPointerDown={press}
            onPointerMove={move}
            onPointerUp={release}
            onPointerLeave={release}
          />
        </div>
        <aside className="hidden max-h-[500px] w-56 shrink-0 overflow-y-auto rounded-lg border border-border p-2 lg:block" aria-label="Icon palette">
          <IconPalette manifest={manifest.data} onPick={addIcon} />
        </aside>
      </div>
      <Button variant="secondary" size="sm" className="self-start lg:hidden" onClick={() => setSheetOpen(true)}>
        Add icon from palette
      </Button>
      <Dialog open={sheetOpen} onOpenChange={setSheetOpen}>
        <DialogContent className="max-h-[85vh] overflow-y-auto">
          <DialogHeader>
            <DialogTitle>Icon palette</DialogTitle>
          </DialogHeader>
          <IconPalette manifest={manifest.data} onPick={addIcon} />
        </DialogContent>
      </Dialog>
      <p className="text-xs text-muted-foreground">
        Tap/click to select, drag to move. Shift-click or drag a box on empty space to select multiple. Corner handle resizes, top handle rotates (Shift snaps). Arrow keys nudge; Delete removes.
      </p>
      <Button className="self-start" onClick={() => onSave({ objects, grayscale })}>
        Save Stage Plot
      </Button>
    </div>
  );
}
