// "Preview & export": the rider PDF rebuilt 200 ms after the last change of size or section order, with
// the inputs gathered once per opening; overtaken builds are discarded.
import { GripVertical } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { savePdf, useExportRun, type PdfDocument } from '../../documents/exports';
import { PdfCanvasViewer } from '../../documents/pdf';
import type { RiderCustomSectionRecord } from '../../store/entityMap';
import { buildRiderPdf, type RiderPdfInput } from './buildRiderPdf';
import { FONT_SCALES, defaultSectionOrder, riderPdfFileName, sectionLabel } from './riderPdfText';
import { toast } from '../../foundation/ui/toaster';

export const REBUILD_DELAY_MS = 200;

/** The builder's records, logo and plot image, gathered once per opening. */
export type GatheredInputs = Omit<RiderPdfInput, 'options'> & { stagePlotImage?: string | null };

export interface RiderPdfPreviewProps {
  open: boolean;
  onClose: () => void;
  artistName: string;
  customSections: RiderCustomSectionRecord[];
  gatherBuilderInputs: () => Promise<GatheredInputs>;
  lightMode: boolean;
}

const failure = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : fallback);

export function RiderPdfPreview({ open, onClose, artistName, customSections, gatherBuilderInputs, lightMode }: RiderPdfPreviewProps) {
  const defaults = useMemo(() => defaultSectionOrder(customSections), [customSections]);
  const byId = useMemo(() => Object.fromEntries(customSections.map((s) => [s.id, s])), [customSections]);
  const [size, setSize] = useState<keyof typeof FONT_SCALES>('M');
  const [order, setOrder] = useState<string[]>(defaults);
  const [refreshes, setRefreshes] = useState(0);
  const [doc, setDoc] = useState<PdfDocument | null>(null);
  const [error, setError] = useState('');
  const [dragFrom, setDragFrom] = useState<number | null>(null);
  const inputs = useRef<Promise<GatheredInputs> | null>(null);
  const build = useRef(0);

  // The gathered inputs carry the plot image; the chosen size and order complete the options.
  const optionsFor = (gathered: GatheredInputs) => ({ sectionOrder: order, fontScale: FONT_SCALES[size], stagePlotImage: gathered.stagePlotImage ?? null });

  useEffect(() => {
    if (!open) {
      inputs.current = null;
      setDoc(null);
      return;
    }
    inputs.current ??= gatherBuilderInputs();
    const pending = inputs.current;
    const mine = ++build.current;
    const timer = setTimeout(() => {
      void (async () => {
        try {
          const gathered = await pending;
          const built = await buildRiderPdf({ ...gathered, options: optionsFor(gathered) });
          if (mine !== build.current) return;
          setDoc(built as unknown as PdfDocument);
          setError('');
        } catch (problem) {
          if (mine !== build.current) return;
          console.error('[RiderPdfPreview] rebuild failed', problem);
          setError(failure(problem, 'Preview failed'));
        }
      })();
    }, REBUILD_DELAY_MS);
    return () => clearTimeout(timer);
    // gatherBuilderInputs changes identity with every render of the page; the inputs are gathered once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, order, size, refreshes]);

  const exportRun = useExportRun();
  const download = async () => {
    try {
      const saved = await exportRun.run('Generating PDF...', async () => {
        const gathered = await (inputs.current ?? gatherBuilderInputs());
        const built = await buildRiderPdf({ ...gathered, options: optionsFor(gathered) });
        return savePdf(built as unknown as PdfDocument, riderPdfFileName(artistName));
      });
      if (saved) {
        console.info('[RiderPdfPreview] Downloaded');
        onClose();
      }
    } catch (problem) {
      console.error('[RiderPdfPreview] download failed', problem);
      toast.error(failure(problem, 'Download failed'));
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="flex! h-[90vh] w-[95vw]! max-w-6xl! flex-col gap-3 p-4">
        <DialogHeader>
          <DialogTitle>Preview & export</DialogTitle>
        </DialogHeader>
        <div className="flex min-h-0 flex-1 gap-4">
          <aside className="flex w-60 shrink-0 flex-col gap-3 overflow-y-auto">
            <div className="flex flex-col gap-1">
              <span className="text-sm font-medium">Font size</span>
              <div className="flex gap-1">
                {(Object.keys(FONT_SCALES) as Array<keyof typeof FONT_SCALES>).map((key) => (
                  <Button key={key} size="sm" variant={size === key ? 'primary' : 'secondary'} aria-pressed={size === key} onClick={() => setSize(key)}>
                    {key}
                  </Button>
                ))}
              </div>
            </div>
            <div className="flex flex-col gap-1">
              <span className="text-sm font-medium">Section order</span>
              <p className="text-xs text-muted-foreground">Drag to reorder. Page 1 (cover, contacts, overview, touring party) stays fixed.</p>
              <ol className="flex flex-col gap-1">
                {order.map((id, index) => (
                  <li
                    key={id}
                    draggable
                    className="flex cursor-grab items-center gap-2 rounded-md border border-border px-2 py-1 text-sm"
                    onDragStart={() => setDragFrom(index)}
                    onDragOver={(e) => e.preventDefault()}
                    onDrop={() => {
                      if (dragFrom === null || dragFrom === index) return;
                      const next = [...order];
                      const [moved] = next.splice(dragFrom, 1);
                      next.splice(index, 0, moved);
                      setOrder(next);
                      setDragFrom(null);
                    }}
                  >
                    <GripVertical className="h-4 w-4 text-muted-foreground" aria-hidden />
                    <span className="w-5 text-muted-foreground">{index + 1}</span>
                    <span>{sectionLabel(id, byId)}</span>
                  </li>
                ))}
              </ol>
              <div className="flex gap-2">
                <Button variant="ghost" size="sm" onClick={() => setOrder(defaults)}>
                  Reset order
                </Button>
                <Button variant="ghost" size="sm" onClick={() => setRefreshes((n) => n + 1)}>
                  Refresh
                </Button>
              </div>
            </div>
          </aside>
          <div className="min-w-0 flex-1 overflow-y-auto rounded-md border border-border bg-muted/40 p-2">
            {error ? <p className="p-4 text-sm text-destructive">{error}</p> : <PdfCanvasViewer doc={doc} lightMode={lightMode} />}
          </div>
        </div>
        <DialogFooter>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={!doc || exportRun.progress !== null} onClick={() => void download()}>
            {exportRun.progress ?? 'Download'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
