import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Spinner } from '../../foundation/ui/spinner';
import { toast } from '../../foundation/ui/toaster';
import { savePdf, type PdfDocument } from '../exports';
import { PdfCanvasViewer } from './PdfCanvasViewer';

export interface PdfPreviewDialogProps {
  open: boolean;
  onClose: () => void;
  /** The report to preview; a spinner shows while it is still being built. */
  doc: PdfDocument | null | undefined;
  filename: string;
  title?: string;
  lightMode?: boolean;
}

/** Shows a report before it is saved, with "Download" handing it to the export helper. */
export function PdfPreviewDialog({ open, onClose, doc, filename, title = 'Preview & export', lightMode }: PdfPreviewDialogProps) {
  const [saving, setSaving] = useState(false);

  const download = async () => {
    if (!doc || saving) return;
    setSaving(true);
    try {
      // A cancelled save dialog wrote nothing: no success to report, and the preview stays open.
      if (!(await savePdf(doc, filename))) return;
      toast.success('Downloaded');
      onClose();
    } catch (error) {
      console.error('[PdfPreviewDialog] download failed', error);
      toast.error(error instanceof Error && error.message ? error.message : 'Download failed');
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="flex! h-[90vh] w-[95vw]! max-w-6xl! flex-col gap-3 p-4">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription className="sr-only">{filename}</DialogDescription>
        </DialogHeader>
        <div className="min-h-0 flex-1 overflow-hidden rounded-lg">
          {doc ? (
            <PdfCanvasViewer doc={doc} lightMode={lightMode} />
          ) : (
            <div className="flex h-full items-center justify-center">
              <Spinner className="h-8 w-8 text-primary" />
            </div>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void download()} disabled={!doc || saving}>
            Download
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
